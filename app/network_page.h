#pragma once

#include "app/proof_view.h"
#include "app/view_menu.h"
#include "calc/can/bus.h"
#include "calc/network/fd_plan.h"
#include "calc/network/plan.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/celleditable.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/tooltip.h>
#include <gtkmm/treeview.h>

#include <optional>
#include <string>

// The "Netz" page: the network's nodes, which the user edits (name, clock,
// controller, optional fixed register values), and the plan "Berechnen"
// makes for them.
class NetworkPage {
public:
    // The plan's warnings the lines under it show; "und 3 weitere" and the
    // lines' tooltip give the rest.
    static constexpr std::size_t kWarningsShown = 5;
    // The proof's rows in view; more scroll.
    static constexpr int kProofRowsShown = 4;
    // The rows the node list and the plan keep in view, however much the
    // lines and the proof below them take.
    static constexpr int kRowsKept = 5;
    // The lines under the plan the page keeps room for with "Prüfung"
    // open; more scroll, and their tooltip holds every warning.
    static constexpr int kLinesWithProof = 4;

    NetworkPage();
    ~NetworkPage();
    NetworkPage(const NetworkPage&) = delete;
    NetworkPage& operator=(const NetworkPage&) = delete;

    Gtk::Widget& root() { return page; }

    // Ends an edit of a node's cell in progress, keeping what was typed:
    // called before anything reads the node list.
    void finishEditing();
    // Plans the network for the rate and bus from the nodes as their cells
    // show them, an FD network where a data rate is typed (with the bit
    // asymmetry given, else the ISO figures); the line under the plan says
    // why where there is none.
    void makePlan(double can, const BusInputs& bus, std::optional<double> asymmetryNs);
    // The data rate's input: Enter in it is "Berechnen".
    Gtk::Entry& dataRateInput() { return dataRateEntry; }
    // Empties the plan, saying why.
    void clearPlan(const std::string& why);

    // The plan shown and its selected node; null where there is none. Of
    // an FD plan, its arbitration phase as fdProofView gives it (every
    // register, the five-condition tolerance), and the FD plan itself.
    const NetworkPlan* shownPlan() const { return plan ? &*plan : nullptr; }
    const FdNetworkPlan* shownFdPlan() const { return fdPlan ? &*fdPlan : nullptr; }
    const PlannedNode* selectedNode();
    // Its index in the plan.
    std::optional<std::size_t> selectedIndex();
    // Emitted when the selected node changes, or the plan it is from.
    sigc::signal<void>& signalSelectedNodeChanged() { return selectedNodeChanged; }

    // Proves the plan shown, in steps while the window stays responsive;
    // whether a proof is under way; ends one, keeping nothing of it.
    void proveShownPlan();
    bool proving() const { return prover.has_value(); }
    void cancelProof();

private:
    struct NodeColumns : Gtk::TreeModelColumnRecord {
        NodeColumns()
        {
            add(name);
            add(clock);
            add(controller);
            add(bytes);
            add(warning);
            add(reason);
        }
        Gtk::TreeModelColumn<Glib::ustring> name, clock, controller, bytes;
        Gtk::TreeModelColumn<Glib::ustring> warning;  // a stock icon where the row cannot be read
        Gtk::TreeModelColumn<Glib::ustring> reason;   // its tooltip
    };

    void onAddNode();
    void onRemoveNode();
    bool onNodeKeyPress(GdkEventKey* event);
    void onEditingStarted(Gtk::CellEditable* editable, const Glib::ustring& path);
    void onControllerEditingStarted(Gtk::CellEditable* editable, const Glib::ustring& path);
    bool onNodeTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
    void onNodeEdited(const Glib::ustring& path, const Glib::ustring& text,
                      Gtk::TreeModelColumn<Glib::ustring>* column);
    void onNodeSelectionChanged();
    // The nodes changed since the plan was made: it no longer holds.
    void onNodesChanged();
    void showHint();
    // Room for kRowsKept rows of each view, and for the lines under the
    // plan as many as they are (with "Prüfung" open, kLinesWithProof at
    // most): measured on the views' style.
    void keepRowsInView();
    void sizeSummary();
    // Lets the view's columns shrink to what their rows hold.
    static void fitColumnsToRows(Gtk::TreeView& view);
    std::string firstFreeName() const;
    std::optional<std::string> planAsHeader() const;
    // The plan's view columns, the FD plan's or the classic ones.
    void showPlanColumns(bool fd);
    // The plan shown, with its rows: an FD plan beside its view.
    void showPlan(NetworkPlan made, std::optional<FdNetworkPlan> fd);
    void copySelectedNode();

    NodeColumns nodeColumns;
    Gtk::TreeViewColumn* nameColumn = nullptr;   // where F2 starts editing
    Gtk::TreeViewColumn* clockColumn = nullptr;  // where a new node's editing starts
    Gtk::TreeViewColumn* controllerColumn = nullptr;
    Glib::RefPtr<Gtk::ListStore> nodes;
    // The families' names the controller cell offers.
    Gtk::TreeModelColumnRecord familyRecord;
    Gtk::TreeModelColumn<Glib::ustring> familyName;
    Glib::RefPtr<Gtk::ListStore> familyNames;
    // The editor of the cell being edited; null where none is.
    Gtk::Entry* editor = nullptr;

    Gtk::TreeModelColumnRecord planRecord;
    std::vector<Gtk::TreeModelColumn<Glib::ustring>> planColumns;  // networkViewColumns(), in order
    Gtk::TreeModelColumn<Glib::ustring> planWarning;  // a stock icon where a warning concerns the node
    Gtk::TreeModelColumn<Glib::ustring> planReason;   // its tooltip: the node's warnings
    Glib::RefPtr<Gtk::ListStore> planRows;
    std::optional<NetworkPlan> plan;
    std::optional<FdNetworkPlan> fdPlan;
    bool fdColumns = false;  // the view shows fdNetworkViewColumns()
    sigc::signal<void> selectedNodeChanged;
    // The proof under way, and its steps run when the window is idle.
    std::optional<Prover> prover;
    sigc::connection proofSteps;
    bool onProofSteps();
    void showProof(const PlanProof& proof);
    void clearProof(const std::string& why);

    // Widgets, in the order of the widget tree.
    Gtk::VBox page;
    Gtk::Label hint;
    Gtk::HBox dataRateBox;
    Gtk::Label dataRateLabel;
    Gtk::Entry dataRateEntry;
    Gtk::ScrolledWindow nodeScroller;
    Gtk::TreeView nodeView;
    Gtk::HButtonBox buttons;
    Gtk::Button addButton;
    Gtk::Button removeButton;
    Gtk::Button proveButton;
    Gtk::ScrolledWindow planScroller;
    Gtk::TreeView planView;
    Gtk::ScrolledWindow summaryScroller;  // of a few lines' height: no plan makes the window taller or wider
    Gtk::Label summary;
    Gtk::Expander proofExpander;
    Gtk::VBox proofBox;
    Gtk::HBox frameBox;         // the frame the proof sends besides its fixed stimuli
    Gtk::Label frameLabel;
    Gtk::Entry frameEntry;
    Gtk::HBox progressBox;
    Gtk::ProgressBar proofProgress;
    Gtk::Button cancelProofButton;
    Gtk::ScrolledWindow proofScroller;  // a few rows high: a proof of many nodes scrolls
    ProofView proofView;
    Gtk::Label proofLines;
    ViewMenu nodeMenu;
    ViewMenu planMenu;
};
