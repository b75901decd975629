// The desktop habits of the window: Enter computes, Ctrl+Q closes, inputs
// say their units and show when they cannot be read, a fresh table opens at
// its best rows, rows and register bytes can be copied.

#include "app/main_window.h"
#include "gui_support.h"

#include "scoped_locale.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>
#include <gtkmm/spinbutton.h>

#include <clocale>
#include <cmath>

namespace {

// Fixture holding one MainWindow per test, with helpers that drive it as a user would: typing into
// the entries, pressing keys, right-clicking rows and choosing from a table's context menu. The
// clipboard is set to "untouched" first, so a test can tell that a command copied nothing by
// finding that text still there.
class DesktopTest : public testing::Test {
protected:
    DesktopTest()
    {
        pump();
        Gtk::Clipboard::get()->set_text("untouched");
    }

    Gtk::TreeView& uartView() { return widget<Gtk::TreeView>(window, "treeview1"); }
    Gtk::TreeView& canView() { return widget<Gtk::TreeView>(window, "treeview2"); }
    Gtk::Entry& entry(const char* name) { return widget<Gtk::Entry>(window, name); }

    void fill(const char* fcpu, const char* uart, const char* can)
    {
        entry("entry_fcpu").set_text(fcpu);
        entry("entry_uart").set_text(uart);
        entry("entry_can").set_text(can);
        pump();
    }

    // An unreadable input is marked by a stock icon at the entry's secondary end. No stock icon
    // there means no warning, whatever the entry holds.
    bool warns(const char* name)
    {
        return gtk_entry_get_icon_stock(entry(name).gobj(), GTK_ENTRY_ICON_SECONDARY)
               != nullptr;
    }

    std::string clipboard() { return Gtk::Clipboard::get()->wait_for_text(); }

    // A table's context menu, found through the view it belongs to.
    GtkMenu* menuOf(Gtk::TreeView& view)
    {
        // The returned list belongs to GTK and is not freed here. The first menu attached to the
        // view is taken as its context menu. A view with none throws instead of dereferencing
        // null.
        GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(view.gobj()));
        if (!menus)
            throw std::runtime_error("the table has no menu");
        return GTK_MENU(menus->data);
    }
    GtkMenu* canMenu() { return menuOf(canView()); }

    GtkWidget* menuItem(const char* label) { return menuItem(canView(), label); }
    GtkWidget* menuItem(Gtk::TreeView& view, const char* label)
    {
        // Unlike the attach list, the children list is a fresh copy, so it is freed after the
        // search. If two items share a label, the last one wins. A label that is not found throws,
        // so a renamed item fails the test loudly.
        GList* items = gtk_container_get_children(GTK_CONTAINER(menuOf(view)));
        GtkWidget* found = nullptr;
        for (GList* item = items; item; item = item->next)
            if (std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(item->data))) == label)
                found = GTK_WIDGET(item->data);
        g_list_free(items);
        if (!found)
            throw std::runtime_error(std::string("no menu item ") + label);
        return found;
    }

    // A right click on a row of a table, scrolled into sight, as the X
    // server delivers it.
    void rightClick(int row) { rightClick(canView(), row); }
    void rightClick(Gtk::TreeView& view, int row)
    {
        // Scrolling first matters: the cell area is given in bin-window coordinates, and a row far
        // down would otherwise lie outside the visible part, so the click would miss it. The click
        // lands at the centre of column 1: a 20-pixel-high cell at y 40 is hit at y 50.
        Gtk::TreeModel::Path path;
        path.push_back(row);
        view.scroll_to_row(path);
        pump();
        Gdk::Rectangle cell;
        view.get_cell_area(path, *view.get_column(1), cell);
        GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
        // gdk_event_free drops the event's reference to its window. The extra reference taken here
        // keeps the view's bin window alive after the event is freed.
        event->button.window = GDK_WINDOW(g_object_ref(view.get_bin_window()->gobj()));
        event->button.x = cell.get_x() + cell.get_width() / 2;
        event->button.y = cell.get_y() + cell.get_height() / 2;
        // Button 3 is the right mouse button. Sending the event through gtk_main_do_event lets the
        // view's own handlers treat it as a real press.
        event->button.button = 3;
        event->button.time = GDK_CURRENT_TIME;
        event->button.device = gdk_device_get_core_pointer();
        gtk_main_do_event(event);
        gdk_event_free(event);
        pump();
    }

    void choose(const char* label) { choose(canView(), label); }
    void choose(Gtk::TreeView& view, const char* label)
    {
        // Passing TRUE deactivates the menu after the item runs, which is why a menu is hidden
        // after a choice. An insensitive item is still activated, so tests can check that it then
        // changes nothing.
        gtk_menu_shell_activate_item(GTK_MENU_SHELL(menuOf(view)), menuItem(view, label), TRUE);
        pump();
    }

    void showCanPage()
    {
        // Page 1 of the notebook holds the CAN table, which must be on show for its menu and
        // Ctrl+C.
        widget<Gtk::Notebook>(window, "notebook1").set_current_page(1);
        pump();
    }

    MainWindow window;
};

TEST_F(DesktopTest, EnterInAnyInputComputes)
{
    // Each input gets a different key, with the keypad Enter in the middle. The inputs are
    // refilled each round, so every press starts from the same values. A changed model pointer
    // shows that a new search ran. 813 rows is the UART table for 16 MHz and 9600 bit/s.
    const unsigned keys[] = {GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_Return};
    const char* inputs[] = {"entry_fcpu", "entry_uart", "entry_can"};
    for (int i = 0; i < 3; ++i) {
        fill("16000000", "9600", "500");
        const auto uartModel = uartView().get_model();
        const auto canModel = canView().get_model();
        pressKey(entry(inputs[i]), keys[i]);
        EXPECT_NE(uartView().get_model(), uartModel) << inputs[i];
        EXPECT_NE(canView().get_model(), canModel) << inputs[i];
        EXPECT_EQ(shownRows(uartView()).size(), 813u) << inputs[i];
    }
    // Enter is not routed through a default button.
    EXPECT_FALSE(widget<Gtk::Button>(window, "button1").property_has_default());
    EXPECT_FALSE(entry("entry_fcpu").get_activates_default());
}

TEST_F(DesktopTest, AltBPressesBerechnen)
{
    fill("16000000", "9600", "500");
    const auto uartModel = uartView().get_model();
    // Alt is GDK_MOD1_MASK. The CAN entry still holds "500" afterwards, so the key pressed the
    // button instead of typing a b.
    pressKey(entry("entry_can"), GDK_KEY_b, GDK_MOD1_MASK);
    EXPECT_NE(uartView().get_model(), uartModel);
    EXPECT_EQ(shownRows(uartView()).size(), 813u);
    EXPECT_EQ(entry("entry_can").get_text(), "500");
}

TEST_F(DesktopTest, CtrlQClosesAsTheCloseButtonDoes)
{
    // Ctrl+Q must leave the main loop, while the window itself stays visible, as the next check
    // asserts.
    EXPECT_TRUE(quitsTheMainLoop(
        [&] { pressKey(entry("entry_uart"), GDK_KEY_q, GDK_CONTROL_MASK); }));
    EXPECT_TRUE(window.get_visible());
    // A plain q is text.
    pressKey(entry("entry_uart"), GDK_KEY_q);
    EXPECT_EQ(entry("entry_uart").get_text(), "q");
}

TEST_F(DesktopTest, InputsTellTheirUnits)
{
    // Pointing at the label tells what pointing at the input does, and
    // both name the unit the number is read in.
    const struct {
        const char* label;
        const char* input;
        const char* unit;
    } inputs[] = {{"label8", "entry_fcpu", " Hz"},
                  {"label9", "entry_uart", " bit/s"},
                  {"label11", "entry_can", " kbit/s"},
                  {"label_clock_accuracy", "entry_clock_accuracy", " %"}};
    // Each label shares its input's tooltip, and that tooltip must hold the unit with its leading
    // space. For example, " bit/s" is not found inside " kbit/s", so the CAN entry must name its
    // own unit.
    for (const auto& [label, input, unit] : inputs) {
        const std::string tip = findByName(window, input)->get_tooltip_text();
        EXPECT_EQ(findByName(window, label)->get_tooltip_text(), tip) << label;
        EXPECT_NE(tip.find(unit), std::string::npos) << input << ": " << tip;
    }
    // The register controls say which field they set.
    EXPECT_NE(findByName(window, "spinbutton1")->get_tooltip_text().find("Zeitquanten"), std::string::npos);
    EXPECT_NE(findByName(window, "checkbutton1")->get_tooltip_text().find("(SMP)"), std::string::npos);
}

// The parameter is a locale name, taken from the values listed at the instantiation below.
class WarningParam : public DesktopTest, public testing::WithParamInterface<const char*> {};
using WarningTest = InLocale<WarningParam, FromParam>;

TEST_P(WarningTest, UnreadableInputsAreMarkedUntilEdited)
{
    // Only the German locale changes the expected hint, whose example numbers use that locale's
    // grouping and decimal signs: 16.000.000 and 9600,5 there, 16000000 and 9600.5 under "C".
    const bool german = std::string(GetParam()) == "de_DE.UTF-8";
    const std::string hint = german
        ? "Keine Zahl in der Schreibweise dieses Systems, z. B. 16.000.000 oder 9600,5"
        : "Keine Zahl in der Schreibweise dieses Systems, z. B. 16000000 oder 9600.5";

    // A first good search fills the tables. The later empty tables then prove that a failed
    // command cleared them rather than leaving stale rows.
    fill(german ? "16.000.000" : "16000000", "9600", "500");
    widget<Gtk::Button>(window, "button1").clicked();
    pump();
    ASSERT_FALSE(shownRows(uartView()).empty());
    // Each locale gets the other locale's decimal sign, so "9600.5" cannot be read under German
    // and "9600,5" cannot be read under C. "500 kbit" fails in both because of its unit text.
    fill("16000000", german ? "9600.5" : "9600,5", "500 kbit");
    widget<Gtk::Button>(window, "button1").clicked();
    pump();
    EXPECT_FALSE(warns("entry_fcpu"));
    EXPECT_TRUE(warns("entry_uart"));
    EXPECT_TRUE(warns("entry_can"));
    EXPECT_STREQ(gtk_entry_get_icon_stock(entry("entry_uart").gobj(), GTK_ENTRY_ICON_SECONDARY),
                 GTK_STOCK_DIALOG_WARNING);
    EXPECT_EQ(entry("entry_uart").get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY), hint);
    // The clock parsed, so each table followed its own rate: neither rate
    // can be read, so neither table shows the earlier search's rows.
    EXPECT_TRUE(shownRows(uartView()).empty());
    EXPECT_TRUE(shownRows(canView()).empty());
    EXPECT_EQ(widget<Gtk::Label>(window, "label_timing").get_text(), "CAN-Baud ist keine Zahl");

    // Editing one input clears only that input's mark. The CAN entry, which was not edited, keeps
    // its mark.
    entry("entry_uart").set_text("9600");
    pump();
    EXPECT_FALSE(warns("entry_uart"));
    EXPECT_TRUE(warns("entry_can"));

    // An unreadable clock stops the command, but every input is checked.
    entry("entry_fcpu").set_text("16 MHz");
    widget<Gtk::Button>(window, "button1").clicked();
    pump();
    EXPECT_TRUE(warns("entry_fcpu"));
    EXPECT_FALSE(warns("entry_uart"));
    EXPECT_TRUE(warns("entry_can"));
    EXPECT_TRUE(shownRows(uartView()).empty());

    // With readable values everywhere, every mark clears in both locales.
    fill(german ? "16.000.000" : "16000000", "9600", "500");
    widget<Gtk::Button>(window, "button1").clicked();
    pump();
    for (const char* name : {"entry_fcpu", "entry_uart", "entry_can"})
        EXPECT_FALSE(warns(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Locales, WarningTest, testing::Values("C", "de_DE.UTF-8"));

// A locale whose separators are not UTF-8: French in Latin-1 groups with a
// no-break space, which the entries hold as U+00A0.
using Latin1DesktopTest = InLocale<DesktopTest, FrenchLatin1>;

TEST_F(Latin1DesktopTest, ReadsAndHintsWithUtf8Separators)
{
    // U+00A0 in UTF-8 is the two bytes C2 A0, and the entries hold that form. "1.6" cannot be read
    // because this locale's decimal sign is a comma. The UART cell shows 16000000 / 1584 =
    // 10101,010101, written with that comma.
    const std::string space = "\xC2\xA0";
    fill(("16" + space + "000" + space + "000").c_str(), "9600", "1.6");
    widget<Gtk::Button>(window, "button1").clicked();
    pump();
    EXPECT_FALSE(warns("entry_fcpu"));
    EXPECT_EQ(shownRows(uartView()).size(), 813u);
    EXPECT_EQ(cellText(uartView(), 0, 2), "10101,010101");
    ASSERT_TRUE(warns("entry_can"));
    EXPECT_EQ(entry("entry_can").get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY),
              "Keine Zahl in der Schreibweise dieses Systems, z. B. 16" + space + "000" + space
                  + "000 oder 9600,5");
}

// The view row whose error is closest to zero (the first of equals).
// Whether the whole row is in the visible part of the view.
bool rowInView(Gtk::TreeView& view, int row)
{
    // The row must come strictly before last[0], so the last visible row, which may be cut off,
    // does not count. A view with no visible range counts as not showing the row.
    Gtk::TreeModel::Path first, last;
    return view.get_visible_range(first, last) && first[0] <= row && row < last[0];
}

TEST_F(DesktopTest, AFreshUartTableOpensOnTheChosenSetting)
{
    // At 16 MHz the chosen row is BTR 49, BRR 33. That gives 16000000 / (49 × 34) = 9603.84 bit/s,
    // and (9600 − 9603.84) / 9600 gives the −0.04 % error.
    calculate(window, "16000000", "9600", "125");
    const int chosen = cursorRow(uartView());
    ASSERT_GT(chosen, 100) << "the chosen row should be far down";
    EXPECT_TRUE(rowInView(uartView(), chosen));
    EXPECT_EQ(shownRows(uartView())[chosen][0], 49);  // 9603.84 bit/s, -0.04 %, ±2.35 %
    EXPECT_EQ(shownRows(uartView())[chosen][1], 33);
    EXPECT_EQ(uartView().get_selection()->count_selected_rows(), 1);
    // Pango weight 700 is bold and 400 is normal: all five cells of the chosen row are bold, and
    // the next row is not.
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(cellWeight(uartView(), chosen, column), 700);
    EXPECT_EQ(cellWeight(uartView(), chosen + 1, 0), 400);

    // Header sorting is left alone, and a new search opens there again.
    uartView().get_column(0)->clicked();
    pump();
    calculate(window, "16000000", "9600", "125");
    EXPECT_EQ(cursorRow(uartView()), chosen);
    EXPECT_TRUE(rowInView(uartView(), chosen));
}

TEST_F(DesktopTest, TypeAheadFindsARowAndCutsLongPastes)
{
    // At 300 bit/s the table is long, so its last row lies far down. Three typed characters open
    // the view's search entry with that prefix. rfind from position 0 checks that the cursor row's
    // text starts with the prefix; that row may be an earlier one sharing it.
    calculate(window, "16000000", "300", "125");
    const int column = uartView().get_search_column();
    ASSERT_GE(column, 0);
    // A prefix of a row far down finds that row.
    const int target = static_cast<int>(shownRows(uartView()).size()) - 1;
    const std::string shown = cellText(uartView(), target, column);
    for (char c : shown.substr(0, 3))
        pressKey(uartView(), gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
    GtkEntry* search = openSearchEntry();
    ASSERT_NE(search, nullptr) << "typing into the table opened no search box";
    EXPECT_EQ(std::string(gtk_entry_get_text(search)), shown.substr(0, 3));
    ASSERT_GE(cursorRow(uartView()), 0);
    EXPECT_EQ(cellText(uartView(), cursorRow(uartView()), column).rfind(shown.substr(0, 3), 0), 0u);

    // A 10,000-character paste is cut to 32 characters.
    Gtk::Clipboard::get()->set_text(std::string(10000, '1'));
    // The search entry is emptied first, so the length afterwards counts only the pasted text.
    gtk_editable_delete_text(GTK_EDITABLE(search), 0, -1);
    g_signal_emit_by_name(search, "paste-clipboard");
    pump();
    EXPECT_EQ(gtk_entry_get_text_length(search), 32);
}

TEST_F(DesktopTest, CtrlCCopiesTheSelectedRowAsShown)
{
    calculate(window, "16000000", "9600", "500");
    // With no selection, Ctrl+C leaves the clipboard alone. Row 0 is BTR 1, BRR 1583: 16000000 /
    // 1584 = 10101.010101 bit/s, copied tab-separated with the figures as the table shows them.
    uartView().get_selection()->unselect_all();
    pressKey(uartView(), GDK_KEY_c, GDK_CONTROL_MASK);
    EXPECT_EQ(clipboard(), "untouched") << "nothing selected, nothing copied";
    selectRow(uartView(), 0);
    pressKey(uartView(), GDK_KEY_c, GDK_CONTROL_MASK);
    EXPECT_EQ(clipboard(), "1\t1583\t10101.010101\t-5.218855\t0.000000");

    showCanPage();
    // The test picks no row here. The copy is the row 1, 7, 4, 1, whose 1 + 8 + 5 + 2 = 16 tq put
    // the sample point at 14 / 16 = 87.5 %.
    pressKey(canView(), GDK_KEY_c, GDK_CONTROL_MASK);  // the recommended setting
    EXPECT_EQ(clipboard(), "1\t7\t4\t1\t500.000000\t0.000000\t87.500000\t70.0");
    selectRow(canView(), 0);
    pressKey(canView(), GDK_KEY_c, GDK_CONTROL_MASK);
    // Row 0 is BRP 1, PRS 1, PHS1 6, PHS2 5. Each field is one less than its tq count, so 1 + 2 +
    // 7 + 6 = 16 tq, and the sample point is 10 / 16 = 62.5 %.
    EXPECT_EQ(clipboard(), "1\t1\t6\t5\t500.000000\t0.000000\t62.500000\t0.0");
}

TEST_F(DesktopTest, TheCanMenuCopiesTheRowAndTheRegistersAsC)
{
    calculate(window, "16000000", "9600", "500");
    showCanPage();
    // This is the row 0 setting just traced. The right click selects it and fills the register
    // displays before the menu shows.
    rightClick(0);
    // The right click picked the row: its bytes are on show.
    EXPECT_EQ(canView().get_selection()->count_selected_rows(), 1);
    EXPECT_EQ(widget<Gtk::Entry>(window, "entry12").get_text(), "0x5C");
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(canMenu())));
    EXPECT_TRUE(gtk_widget_get_sensitive(menuItem("Register als C kopieren")));
    choose("Register als C kopieren");
    // The bytes follow the row. CANBT1 0x02 holds BRP 1 shifted left by one. CANBT2 0x62 holds SJW
    // field 3 (4 tq) and PRS 1. CANBT3 0x5C holds PHS2 5, PHS1 6 and a clear bit 0.
    EXPECT_EQ(clipboard(), "/* Warnung: deckt bei 150 ns je Knoten keinen Bus ab */\n"
                           "/* 16000000 Hz, 500 kbit/s, Abtastpunkt 62.5 %, 16 tq, SJW 4 tq, "
                           "einfach abgetastet */\n"
                           "CANBT1 = 0x02;\nCANBT2 = 0x62;\nCANBT3 = 0x5C;\n");
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(canMenu())));

    // With the current SJW and Oversampling, as the displays show them.
    widget<Gtk::SpinButton>(window, "spinbutton1").set_value(2);
    widget<Gtk::CheckButton>(window, "checkbutton1").set_active(true);
    rightClick(1);  // BRP 1, PRS 1, PHS1 7, PHS2 4
    choose("Register als C kopieren");
    EXPECT_EQ(clipboard(), "/* Warnung: deckt bei 150 ns je Knoten keinen Bus ab */\n"
                           "/* 16000000 Hz, 500 kbit/s, Abtastpunkt 68.8 %, 16 tq, SJW 3 tq, "
                           "dreifach abgetastet */\n"
                           "CANBT1 = 0x02;\nCANBT2 = 0x42;\nCANBT3 = 0x4F;\n");
    rightClick(1);
    choose("Zeile kopieren");
    EXPECT_EQ(clipboard(), "1\t1\t7\t4\t500.000000\t0.000000\t68.750000\t0.0");

    // A setting without bytes: the row can be copied, the registers cannot.
    rightClick(2);  // BRP 1, PRS 1, PHS1 8, PHS2 3
    EXPECT_FALSE(gtk_widget_get_sensitive(menuItem("Register als C kopieren")));
    EXPECT_TRUE(gtk_widget_get_sensitive(menuItem("Zeile kopieren")));
    // No item was chosen, so the menu is closed by hand before the next click.
    gtk_menu_popdown(canMenu());
    pump();
    // Nor a jump longer than phase 2.
    widget<Gtk::SpinButton>(window, "spinbutton1").set_value(3);
    // SJW value 3 is 4 tq, longer than the 2 tq of PHS2 1 on row 22. The window shows an error,
    // and the C copy is disabled.
    rightClick(22);  // BRP 1, PRS 7, PHS1 4, PHS2 1
    EXPECT_EQ(widget<Gtk::Label>(window, "label1").get_text(), "Fehler: SJW länger als PHS2");
    EXPECT_FALSE(gtk_widget_get_sensitive(menuItem("Register als C kopieren")));
    // Choosing the insensitive item changes nothing, so the clipboard still holds the row copied
    // before.
    choose("Register als C kopieren");
    EXPECT_EQ(clipboard(), "1\t1\t7\t4\t500.000000\t0.000000\t68.750000\t0.0");
}

TEST_F(DesktopTest, NoRegistersToCopyWhereTheWindowShowsAnError)
{
    // At 1000 kbit/s, 16 MHz gives 16 clocks per bit, so the 16-tq row 0 has BRP 0 and CANBT1
    // 0x00.
    calculate(window, "16000000", "9600", "1000");
    showCanPage();
    // BRP 0 samples once only: with Oversampling ticked the bytes are wrong.
    widget<Gtk::CheckButton>(window, "checkbutton1").set_active(true);
    pump();
    rightClick(0);  // BRP 0, PRS 1, PHS1 6, PHS2 5
    EXPECT_EQ(widget<Gtk::Label>(window, "label1").get_text(), "Fehler: Oversampling nur bei BRP>0");
    EXPECT_FALSE(gtk_widget_get_sensitive(menuItem("Register als C kopieren")));
    // The disabled item leaves the clipboard untouched. Unticking the box clears the error and
    // enables the item again.
    choose("Register als C kopieren");
    EXPECT_EQ(clipboard(), "untouched");
    widget<Gtk::CheckButton>(window, "checkbutton1").set_active(false);
    pump();
    rightClick(0);
    EXPECT_TRUE(gtk_widget_get_sensitive(menuItem("Register als C kopieren")));
    choose("Register als C kopieren");
    EXPECT_EQ(clipboard(), "/* Warnung: deckt bei 150 ns je Knoten keinen Bus ab */\n"
                           "/* 16000000 Hz, 1000 kbit/s, Abtastpunkt 62.5 %, 16 tq, SJW 4 tq, "
                           "einfach abgetastet */\n"
                           "CANBT1 = 0x00;\nCANBT2 = 0x62;\nCANBT3 = 0x5C;\n");
}

TEST_F(DesktopTest, TheUartMenuCopiesTheRowAndTheSettingAsC)
{
    calculate(window, "16000000", "9600", "500");
    // Shift+F10 opens the menu from the keyboard. The C copy is of the chosen setting, BTR 49 and
    // BRR 33, as traced for 9600 bit/s.
    pressKey(uartView(), GDK_KEY_F10, GDK_SHIFT_MASK);
    ASSERT_TRUE(gtk_widget_get_visible(GTK_WIDGET(menuOf(uartView()))));
    choose(uartView(), "UART als C kopieren");  // the chosen setting
    EXPECT_EQ(clipboard(), "/* 16000000 Hz, 9603.842 bit/s, Fehler -0.04 %, 8N1, 49 Abtastungen "
                           "je Bit, Toleranz ±1.87 %, Gegenstelle 16 Abtastungen */\nBTR = 49;\nBRR = 33;\n");

    // With nothing selected the menu still opens, but row copying is disabled.
    uartView().get_selection()->unselect_all();
    pressKey(uartView(), GDK_KEY_F10, GDK_SHIFT_MASK);
    ASSERT_TRUE(gtk_widget_get_visible(GTK_WIDGET(menuOf(uartView()))));
    EXPECT_FALSE(gtk_widget_get_sensitive(menuItem(uartView(), "Zeile kopieren")));
    gtk_menu_popdown(menuOf(uartView()));
    pump();

    // Row 2 is BTR 3, BRR 527. 16000000 / (3 × 528) is again 10101.01 bit/s, an error of −5.2 %,
    // so only its row copy is enabled.
    rightClick(uartView(), 2);
    EXPECT_EQ(uartView().get_selection()->count_selected_rows(), 1);
    EXPECT_TRUE(gtk_widget_get_sensitive(menuItem(uartView(), "Zeile kopieren")));
    // A setting that does not suit is copied as a row, never as C.
    EXPECT_FALSE(gtk_widget_get_sensitive(menuItem(uartView(), "UART als C kopieren")));
    choose(uartView(), "Zeile kopieren");
    EXPECT_EQ(clipboard(), "3\t527\t10101.010101\t-5.218855\t0.000000");
    selectRow(uartView(), 0);
    pressKey(uartView(), GDK_KEY_Menu);
    ASSERT_TRUE(gtk_widget_get_visible(GTK_WIDGET(menuOf(uartView()))));
    // The Menu key opens the same menu. Choosing the disabled C item keeps the row 2 text, and the
    // row copy then takes row 0, now selected.
    choose(uartView(), "UART als C kopieren");
    EXPECT_EQ(clipboard(), "3\t527\t10101.010101\t-5.218855\t0.000000");
    pressKey(uartView(), GDK_KEY_Menu);
    choose(uartView(), "Zeile kopieren");
    EXPECT_EQ(clipboard(), "1\t1583\t10101.010101\t-5.218855\t0.000000");
}

TEST_F(DesktopTest, ShiftF10OpensTheCanMenuAtTheCursorRow)
{
    calculate(window, "16000000", "9600", "500");
    showCanPage();
    canView().get_selection()->unselect_all();
    // With no selection, Shift+F10 still opens the CAN menu, with its row copy disabled.
    pressKey(canView(), GDK_KEY_F10, GDK_SHIFT_MASK);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(canMenu())));
    EXPECT_FALSE(gtk_widget_get_sensitive(menuItem("Zeile kopieren"))) << "no row selected";
    gtk_menu_popdown(canMenu());
    pump();

    selectRow(canView(), 0);
    // With row 0 selected, the Menu key and the C copy give the same bytes as the right click on
    // row 0.
    pressKey(canView(), GDK_KEY_Menu);
    ASSERT_TRUE(gtk_widget_get_visible(GTK_WIDGET(canMenu())));
    choose("Register als C kopieren");
    EXPECT_EQ(clipboard(), "/* Warnung: deckt bei 150 ns je Knoten keinen Bus ab */\n"
                           "/* 16000000 Hz, 500 kbit/s, Abtastpunkt 62.5 %, 16 tq, SJW 4 tq, "
                           "einfach abgetastet */\n"
                           "CANBT1 = 0x02;\nCANBT2 = 0x62;\nCANBT3 = 0x5C;\n");
}

} // namespace
