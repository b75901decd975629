#pragma once

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treemodelcolumn.h>
#include <gtkmm/treemodelsort.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <optional>

struct CanCandidate;
struct CanRegisters;

// The one window of Varnolt: inputs, the Calculate command, the two result
// tables and the CAN register displays. The searches and the register
// encoding themselves are plain functions; this class feeds them from the
// widgets and shows what they return.
class MainWindow : public Gtk::Window {
public:
    MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

private:
    struct UartColumns : Gtk::TreeModel::ColumnRecord {
        UartColumns()
        {
            add(btr);
            add(brr);
            add(baud);
            add(error);
        }
        Gtk::TreeModelColumn<int> btr;
        Gtk::TreeModelColumn<int> brr;
        Gtk::TreeModelColumn<double> baud;
        Gtk::TreeModelColumn<double> error;
    };

    struct CanColumns : Gtk::TreeModel::ColumnRecord {
        CanColumns()
        {
            add(brp);
            add(prs);
            add(phs1);
            add(phs2);
            add(baud);
            add(error);
            add(samplePoint);
            add(encodable);
            add(weight);
        }
        Gtk::TreeModelColumn<int> brp;
        Gtk::TreeModelColumn<int> prs;
        Gtk::TreeModelColumn<int> phs1;
        Gtk::TreeModelColumn<int> phs2;
        Gtk::TreeModelColumn<double> baud;
        Gtk::TreeModelColumn<double> error;
        Gtk::TreeModelColumn<double> samplePoint;
        // Not shown: whether the setting has register bytes; rows that
        // have none are drawn insensitive.
        Gtk::TreeModelColumn<bool> encodable;
        // Not shown: the font weight, bold for the recommended setting.
        Gtk::TreeModelColumn<int> weight;
    };

    void Build();

    bool OnDeleteEvent(GdkEventAny* event);
    bool OnMainWindowKeyPressEvent(GdkEventKey* event);
    void OnButton1Clicked();
    void OnInputEntryChanged(Gtk::Entry* entry);
    void OnSpinbutton1Changed();
    void OnCheckbutton1Toggled();
    void OnTreeview2CursorChanged();

    void setupUartTable();
    void calcUart();
    void ColumnClickedUart(Gtk::TreeViewColumn* sender);

    void setupCanTable();
    void calcCan();
    void ColumnClickedCan(Gtk::TreeViewColumn* sender);

    void calcCanBytes(Gtk::TreeView& view);
    void clearCanBytes(const Glib::ustring& why);
    int currentSjw();
    CanCandidate canCandidateOf(const Gtk::TreeModel::Row& row);
    std::optional<CanRegisters> canRegistersOf(const Gtk::TreeModel::Row& row);
    std::optional<std::string> canSettingAsCOf(const Gtk::TreeModel::Row& row);

    // Copying rows and register bytes to the clipboard, by Ctrl+C and by
    // each table's context menu.
    bool OnTreeviewKeyPressEvent(GdkEventKey* event, Gtk::TreeView* view);
    bool OnTreeviewButtonPressEvent(GdkEventButton* event, Gtk::TreeView* view);
    bool OnTreeviewPopupMenu(Gtk::TreeView* view);
    void OnMenuitemCopyRowActivate(Gtk::TreeView* view);
    void OnMenuitemCopyRegistersActivate();
    void popupTableMenu(Gtk::TreeView& view, guint button, guint32 time, bool atCursor);

    double fcpu = 0;
    double can = 0;
    double uart = 0;
    double canTableFcpu = 0;  // the clock the CAN table was searched for
    Glib::RefPtr<Gtk::TreeModelSort> sortAdapterCan;
    int sortColumnCan = 0;
    Gtk::SortType sortOrderCan = Gtk::SORT_ASCENDING;
    Glib::RefPtr<Gtk::TreeModelSort> sortAdapterUart;
    int sortColumnUart = 0;
    Gtk::SortType sortOrderUart = Gtk::SORT_ASCENDING;

    const UartColumns uartColumns;
    const CanColumns canColumns;

    // Widgets, declared (and so destroyed) in the order of the widget tree.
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
    Gtk::Menu menu_uart;  // the UART table's context menu
    Gtk::MenuItem menuitem_uart_copy_row;
    Gtk::Menu menu_can;  // the CAN table's context menu
    Gtk::MenuItem menuitem_copy_row;
    Gtk::MenuItem menuitem_copy_registers;
};
