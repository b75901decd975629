#pragma once

#include "app/view_menu.h"
#include "calc/can_bus.h"
#include "calc/can_network.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include <optional>
#include <string>

// The "Netz" page: the network's nodes, which the user edits (name, clock,
// optional fixed bytes), and the plan "Berechnen" makes for them.
class NetworkPage {
public:
    NetworkPage();
    NetworkPage(const NetworkPage&) = delete;
    NetworkPage& operator=(const NetworkPage&) = delete;

    Gtk::Widget& root() { return page; }

    // Plans the network for the rate and bus; why there is no plan where
    // there is none ("" for none), as the line under it shows it.
    void plan(double can, const BusInputs& bus);
    // Empties the plan, saying why.
    void clearPlan(const std::string& why);

private:
    struct NodeColumns : Gtk::TreeModelColumnRecord {
        NodeColumns()
        {
            add(name);
            add(clock);
            add(bytes);
            add(warning);
            add(reason);
        }
        Gtk::TreeModelColumn<Glib::ustring> name, clock, bytes;
        Gtk::TreeModelColumn<Glib::ustring> warning;  // a stock icon where the row cannot be read
        Gtk::TreeModelColumn<Glib::ustring> reason;   // its tooltip
    };

    void onAddNode();
    void onRemoveNode();
    void onNodeEdited(const Glib::ustring& path, const Glib::ustring& text,
                      Gtk::TreeModelColumn<Glib::ustring>* column);
    void showHint();
    std::string planAsC() const;
    void copySelectedNode();

    NodeColumns nodeColumns;
    Gtk::TreeViewColumn* clockColumn = nullptr;  // where a new node's editing starts
    Glib::RefPtr<Gtk::ListStore> nodes;
    Gtk::TreeModelColumnRecord planRecord;
    std::vector<Gtk::TreeModelColumn<Glib::ustring>> planColumns;
    Glib::RefPtr<Gtk::ListStore> planRows;
    std::optional<NetworkPlan> shownPlan;
    BusInputs shownBus;

    // Widgets, in the order of the widget tree.
    Gtk::VBox page;
    Gtk::Label hint;
    Gtk::ScrolledWindow nodeScroller;
    Gtk::TreeView nodeView;
    Gtk::HButtonBox buttons;
    Gtk::Button addButton;
    Gtk::Button removeButton;
    Gtk::ScrolledWindow planScroller;
    Gtk::TreeView planView;
    Gtk::Label summary;
    ViewMenu planMenu;
};
