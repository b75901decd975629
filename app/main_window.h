#pragma once

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "app/result_table.h"
#include "calc/can_registers.h"
#include "calc/can_search.h"
#include "calc/uart_search.h"

#include <optional>
#include <string>

// The one window of Varnolt: inputs, the Calculate command, the two result
// tables and the CAN register displays. The searches and the register
// encoding themselves are plain functions; this class feeds them from the
// widgets and shows what they return.
class MainWindow : public Gtk::Window {
public:
    // The size the window opens at.
    static constexpr int kDefaultWidth = 980;
    static constexpr int kDefaultHeight = 530;

    MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

private:
    void Build();

    bool OnDeleteEvent(GdkEventAny* event);
    bool OnMainWindowKeyPressEvent(GdkEventKey* event);
    void OnButton1Clicked();
    void OnInputEntryChanged(Gtk::Entry* entry);
    void OnSpinbutton1Changed();
    void OnCheckbutton1Toggled();
    void OnTreeview2CursorChanged();

    void calcUart();
    void calcCan();

    // The register displays and the timing line for the CAN table's
    // selected row, with the current SJW and Oversampling.
    void calcCanBytes();
    void clearCanBytes(const std::string& why);
    // Sets SJW and Oversampling to the row's own choice, each unless the
    // user has set it since the last "Berechnen".
    void followRowChoice(const CanCandidate& row);
    int currentSjw();
    std::optional<std::string> selectedCanSettingAsC();
    void OnMenuitemCopyRegistersActivate();
    // Keeps the wrapping lines under the register displays as wide as the
    // pane gives them, so that they wrap instead of being cut.
    void OnVbox2SizeAllocate(Gtk::Allocation& allocation);

    double fcpu = 0;
    double can = 0;
    double uart = 0;
    // The clock and the wanted rate the CAN table was searched for.
    double canTableFcpu = 0;
    double canTableRate = 0;
    // Whether the user has set SJW or Oversampling since the last
    // "Berechnen"; until then each follows the selected row.
    bool sjwSetByUser = false;
    bool oversamplingSetByUser = false;
    bool followingRow = false;  // SJW and Oversampling being set to a row's choice

    // Widgets, in the order of the widget tree: members are destroyed in
    // reverse order, so every child goes before its container.
    Gtk::Alignment alignment1;
    Gtk::Alignment alignment2;
    Gtk::HPaned hpaned1;
    Gtk::VBox vbox2;
    Gtk::HBox hbox2;
    Gtk::Label label8;
    Gtk::Entry entry_fcpu;
    Gtk::HBox hbox3;
    Gtk::Label label9;
    Gtk::Entry entry_uart;
    Gtk::HBox hbox4;
    Gtk::Label label11;
    Gtk::Entry entry_can;
    Gtk::Button button1;
    Gtk::HSeparator hseparator2;
    Gtk::HBox hbox5;
    Gtk::Label label12;
    Gtk::SpinButton& spinbutton1;  // made by the toolkit, owned by hbox5
    Gtk::HBox hbox6;
    Gtk::CheckButton checkbutton1;
    Gtk::VBox vbox4;
    Gtk::HBox hbox7;
    Gtk::Label label13;
    Gtk::Entry entry7;
    Gtk::Entry entry10;
    Gtk::HBox hbox8;
    Gtk::Label label14;
    Gtk::Entry entry8;
    Gtk::Entry entry11;
    Gtk::HBox hbox9;
    Gtk::Label label15;
    Gtk::Entry entry9;
    Gtk::Entry entry12;
    Gtk::Label label1;
    Gtk::Label label_timing;
    Gtk::Alignment alignment5;
    Gtk::Label label16;
    Gtk::Notebook notebook1;
    // A tab label must outlive its page: removing the page disconnects a
    // handler from the label.
    Gtk::Label label5;
    Gtk::ScrolledWindow GtkScrolledWindow;
    Gtk::TreeView treeview1;
    Gtk::Label can_table;
    Gtk::ScrolledWindow GtkScrolledWindow1;
    Gtk::TreeView treeview2;
    Gtk::MenuItem menuitem_copy_registers;  // in the CAN table's context menu

    // The tables over the two views; they give the views their columns.
    ResultTable<UartCandidate> uartTable;
    ResultTable<CanCandidate> canTable;
};
