#pragma once

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "app/network_page.h"
#include "app/result_table.h"
#include "app/bit_view.h"
#include "calc/can/bus.h"
#include "calc/can/search.h"
#include "calc/uart/search.h"
#include "calc/uart/tolerance.h"

#include <optional>
#include <string>

// The one window of Varnolt: inputs, the Calculate command, the two result
// tables and the CAN register displays. The searches and the register
// encoding themselves are plain functions; this class feeds them from the
// widgets and shows what they return. Each widget carries the name tests
// and tools find it by (set_name).
class MainWindow : public Gtk::Window {
public:
    // The size the window opens at: wide enough for every column of the
    // CAN table beside the inputs, tall enough for the inputs with the
    // "Bus" expander open, the longest lines and the bit, in German and
    // English.
    static constexpr int kDefaultWidth = 1090;
    static constexpr int kDefaultHeight = 750;
    // The lines under the register displays the pane shows at least.
    static constexpr int kLinesShown = 7;

    MainWindow();
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

private:
    void build();
    void connectHandlers();

    bool onDelete(GdkEventAny* event);
    bool onKeyPress(GdkEventKey* event);
    void onCalculate();
    void onInputEdited(Gtk::Entry* input);
    void onSjwChanged();
    void onOversamplingToggled();
    void onCanRowChanged();
    void onPageSwitched(GtkNotebookPage* page, guint number);
    void onCopyRegisters();
    // The frame or the partner changed: the UART table is marked anew.
    void onUartLinkChanged();
    void onUartRowChanged();
    void onCopyUart();
    // Keeps the wrapping lines under the register displays as wide as the
    // pane gives them, so that they wrap instead of being cut.
    void onInputPaneAllocate(Gtk::Allocation& allocation);
    // Gives the lines' scroller the height of kLinesShown lines of its font.
    void sizeLinesScroller();

    // Reads the clock accuracy and the bus inputs into bus, marking those
    // that cannot be read; why the first of them cannot ("" when all can).
    // clockAccuracyUnreadable tells whether the accuracy was one of them.
    std::string readBusInputs(BusInputs& bus, bool& clockAccuracyUnreadable);

    void showUartSearch(double fcpu, double uart, const UartInputs& inputs);
    // The line under the UART table: the selected row, or why the table
    // opened on none.
    void showUartLine();
    void clearUartSearch(const std::string& why);
    UartFrame selectedFrame();
    UartPartner selectedPartner();
    void showCanSearch(double fcpu, double can, const BusInputs& bus);

    // The register displays, SJW, Oversampling, the lines under them and
    // the bit for the page in front: the CAN table's selected row with the
    // SJW and sampling mode set for it (or why there is none), or on
    // "Netz" the selected planned node.
    void showCanRegisters();
    // Empties them for the CAN side, saying why.
    void clearCanRegisters(const std::string& why);
    // The setting's timing lines, warnings, register displays (none: empty)
    // with the message under them, and its bit.
    void showSetting(const CanRow& row, double fcpu, double can, const BusInputs& bus,
                     const std::optional<std::vector<std::uint32_t>>& registers, const std::string& message);
    // The CAN table's selected row with the SJW and sampling mode set for
    // it; none where no row is selected.
    std::optional<CanRow> selectedCanSetting();
    void showNoSetting(const std::string& why);
    // Shows the values in SJW and Oversampling (empty for none) without
    // taking them as the user's.
    void setSjwControls(std::optional<int> sjw, std::optional<bool> oversampling, bool sensitive);
    // Sets the CAN side's SJW and sampling mode to the row's own choice,
    // each unless the user has set it since the last "Berechnen".
    void followRowChoice(const CanRow& row);
    int currentSjw();
    // Shows beside the SJW spin the jump it gives in quanta.
    void showSjwQuanta();
    std::optional<std::string> selectedCanSettingAsC();

    // The clock, the wanted rate and the inputs the UART table was searched
    // for, and why it opened on no row ("" where it did); whether it holds
    // a search.
    double uartTableFcpu = 0;
    double uartTableRate = 0;
    UartInputs uartTableInputs;
    std::string uartNoChoice;
    bool uartSearched = false;
    // The clock, the wanted rate and the bus the CAN table was searched for.
    double canTableFcpu = 0;
    double canTableRate = 0;
    BusInputs canTableBus;
    // Why the CAN side shows no setting ("" where it shows one).
    std::string canRegistersWhy;
    // The SJW (in quanta) and sampling mode for the CAN table's row, as SJW
    // and Oversampling show them on the CAN and UART pages.
    int canSjw = 1;
    bool canOversampling = true;
    // Whether the "Netz" page is in front: the left pane shows its node.
    bool networkInFront = false;
    // Whether the user has set SJW or Oversampling since the last
    // "Berechnen"; until then each follows the selected row.
    bool sjwSetByUser = false;
    bool oversamplingSetByUser = false;
    bool followingRow = false;  // SJW and Oversampling being set to a row's choice
    // The spin owns its text until it is destroyed, and may still set it
    // then, after the widgets its handler shows things in are gone.
    sigc::connection sjwChangedConnection;

    // Widgets, in the order of the widget tree: members are destroyed in
    // reverse order, so every child goes before its container.
    Gtk::Alignment outerAlignment;
    Gtk::Alignment innerAlignment;
    Gtk::HPaned panes;
    Gtk::VBox inputPane;
    Gtk::HBox clockRow;
    Gtk::Label clockLabel;
    Gtk::Entry clockEntry;
    Gtk::HBox clockAccuracyRow;
    Gtk::Label clockAccuracyLabel;
    Gtk::Entry clockAccuracyEntry;
    Gtk::HBox uartRow;
    Gtk::Label uartLabel;
    Gtk::Entry uartEntry;
    Gtk::Label frameLabel;
    Gtk::ComboBoxText frameCombo;
    Gtk::HBox partnerRow;
    Gtk::Label partnerLabel;
    Gtk::ComboBoxText partnerCombo;
    Gtk::HBox partnerAccuracyBox;
    Gtk::Label partnerAccuracyLabel;  // "±" before it, "%" after it
    Gtk::Entry partnerAccuracyEntry;
    Gtk::Label partnerAccuracyUnit;
    Gtk::HBox canRow;
    Gtk::Label canLabel;
    Gtk::Entry canEntry;
    Gtk::Expander busExpander;
    Gtk::VBox busBox;
    Gtk::HBox busLengthRow;
    Gtk::Label busLengthLabel;
    Gtk::Entry busLengthEntry;
    Gtk::HBox nodeDelayRow;
    Gtk::Label nodeDelayLabel;
    Gtk::Entry nodeDelayEntry;
    Gtk::HBox samplePointRow;
    Gtk::Label samplePointLabel;
    Gtk::Entry samplePointEntry;
    Gtk::HBox asymmetryRow;
    Gtk::Label asymmetryLabel;
    Gtk::Entry asymmetryEntry;
    Gtk::Button calculateButton;
    Gtk::HSeparator separator;
    Gtk::HBox sjwRow;
    Gtk::Label sjwLabel;
    Gtk::SpinButton& sjwSpin;  // made by the toolkit, owned by sjwRow
    Gtk::Label sjwQuanta;      // the jump in time quanta, "= 2 tq"
    Gtk::HBox oversamplingRow;
    Gtk::CheckButton oversamplingCheck;
    Gtk::VBox registerBox;
    Gtk::HBox canbt1Row;
    Gtk::Label canbt1Label;
    Gtk::Entry canbt1Binary;
    Gtk::Entry canbt1Hex;
    Gtk::HBox canbt2Row;
    Gtk::Label canbt2Label;
    Gtk::Entry canbt2Binary;
    Gtk::Entry canbt2Hex;
    Gtk::HBox canbt3Row;
    Gtk::Label canbt3Label;
    Gtk::Entry canbt3Binary;
    Gtk::Entry canbt3Hex;
    // The lines under the register displays, in a scroller of fixed height:
    // no text, however long, makes the window taller.
    Gtk::ScrolledWindow linesScroller;
    Gtk::VBox linesBox;
    Gtk::Label messageLine;
    Gtk::Label timingLines;
    // What the shown setting is warned of, behind the theme's warning
    // icon; hidden where there is nothing.
    Gtk::HBox warningRow;
    Gtk::Image warningIcon;
    Gtk::Label warningLines;
    BitView bitView;
    Gtk::Alignment spacer;
    Gtk::Label caption;
    Gtk::Notebook notebook;
    // A tab label must outlive its page: removing the page disconnects a
    // handler from the label.
    Gtk::Label uartTab;
    Gtk::VBox uartPage;
    Gtk::ScrolledWindow uartScroller;
    Gtk::TreeView uartView;
    Gtk::Label uartLine;
    Gtk::Label canTab;
    Gtk::ScrolledWindow canScroller;
    Gtk::TreeView canView;
    Gtk::Label networkTab;
    NetworkPage networkPage;

    // The tables over the two views; they give the views their columns and
    // own their context menus.
    ResultTable<UartCandidate> uartResults;
    ResultTable<CanRow> canResults;
};
