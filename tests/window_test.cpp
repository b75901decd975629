// The main window as the user meets it: start state, the Calculate command,
// the result tables and their header sorting.

#include "app/main_window.h"
#include "calc/can/columns.h"
#include "calc/uart/columns.h"
#include "gui_support.h"
#include "x_input.h"

#include "scoped_locale.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/spinbutton.h>

#include <algorithm>
#include <clocale>
#include <cmath>

namespace {

class WindowTest : public testing::Test {
protected:
    WindowTest() { pump(); }

    Gtk::TreeView& uartView() { return widget<Gtk::TreeView>(window, "treeview1"); }
    Gtk::TreeView& canView() { return widget<Gtk::TreeView>(window, "treeview2"); }
    Gtk::Entry& entry(const char* name) { return widget<Gtk::Entry>(window, name); }

    void clickHeader(Gtk::TreeView& view, int column)
    {
        view.get_column(column)->clicked();
        pump();
    }

    MainWindow window;
};

// Whether the shown rows run by the column in the direction, numerically;
// the order of equal values is not checked here.
void expectSortedBy(const std::vector<Row>& rows, int column, bool ascending)
{
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double a = rows[i - 1][column], b = rows[i][column];
        ASSERT_TRUE(ascending ? a <= b : a >= b)
            << "rows " << i - 1 << " and " << i << " out of order in column " << column;
    }
}

bool indicatorShown(Gtk::TreeView& view, int column)
{
    return view.get_column(column)->get_sort_indicator();
}

TEST_F(WindowTest, StartsEmptyWithItsControlsSet)
{
    EXPECT_EQ(window.get_title(), "Varnolt by Ostrelli");
    int width = 0, height = 0;
    window.get_default_size(width, height);
    EXPECT_EQ(width, 1090);
    EXPECT_EQ(height, 750);
    EXPECT_EQ(widget<Gtk::HPaned>(window, "hpaned1").get_position(), 315);

    for (const char* name : {"entry_fcpu", "entry_uart", "entry_can"}) {
        EXPECT_EQ(entry(name).get_text(), "") << name;
        EXPECT_TRUE(entry(name).get_editable()) << name;
    }
    for (const char* name : {"entry7", "entry8", "entry9", "entry10", "entry11", "entry12"}) {
        EXPECT_EQ(entry(name).get_text(), "") << name;
        EXPECT_FALSE(entry(name).get_editable()) << name;
    }
    EXPECT_EQ(widget<Gtk::Label>(window, "label1").get_text(), "");
    EXPECT_EQ(widget<Gtk::Label>(window, "label_timing").get_text(), "");
    EXPECT_EQ(widget<Gtk::Label>(window, "label16").get_text(), "Varnolt by Ostrelli");
    auto& spin = widget<Gtk::SpinButton>(window, "spinbutton1");
    EXPECT_EQ(spin.get_text(), "0");
    EXPECT_EQ(spin.get_digits(), 0u);
    double low = 0, high = 0;
    spin.get_range(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 3);
    EXPECT_TRUE(widget<Gtk::CheckButton>(window, "checkbutton1").get_active());
    EXPECT_EQ(widget<Gtk::Button>(window, "button1").get_label(), "_Berechnen");
    EXPECT_TRUE(widget<Gtk::Button>(window, "button1").get_use_underline());
    EXPECT_EQ(widget<Gtk::Label>(window, "label8").get_text(), "Frequenz");
    EXPECT_EQ(widget<Gtk::Notebook>(window, "notebook1").get_current_page(), 0);
    EXPECT_EQ(widget<Gtk::Label>(window, "label5").get_text(), "UART");
    EXPECT_EQ(widget<Gtk::Label>(window, "can_table").get_text(), "CAN");
    // The layout tools find by name is there and shown, on either page.
    for (const char* name : {"alignment1", "alignment2", "vbox2", "hbox2", "label8", "hbox3",
                             "label9", "hbox4", "label11", "hseparator2", "hbox5", "label12",
                             "hbox6", "vbox4", "hbox7", "label13", "hbox8", "label14", "hbox9",
                             "label15", "alignment5", "GtkScrolledWindow",
                             "GtkScrolledWindow1"}) {
        Gtk::Widget* named = findByName(window, name);
        ASSERT_NE(named, nullptr) << name;
        EXPECT_TRUE(named->get_visible()) << name;
    }

    // The headers are the core's columns, the ones varnolt-calc writes.
    const auto titlesOf = [](const auto& columns) {
        std::vector<std::string> titles;
        for (const auto& column : columns)
            titles.push_back(column.title);
        return titles;
    };
    for (auto [view, titles] : {std::pair{&uartView(), titlesOf(uartColumns())},
                                std::pair{&canView(), titlesOf(canColumns())}}) {
        ASSERT_EQ(view->get_columns().size(), titles.size());
        for (std::size_t i = 0; i < titles.size(); ++i) {
            EXPECT_EQ(view->get_column(i)->get_title(), titles[i]);
            EXPECT_TRUE(view->get_column(i)->get_clickable());
        }
        EXPECT_TRUE(shownRows(*view).empty());
    }
    // The UART page is showing: its headers are on screen before any search.
    for (Gtk::TreeViewColumn* column : uartView().get_columns()) {
        GtkWidget* header = column->gobj()->button;
        EXPECT_TRUE(gtk_widget_get_mapped(header)) << column->get_title();
        EXPECT_GT(header->allocation.height, 1) << column->get_title();
    }
}

TEST_F(WindowTest, RegisterDisplaysRefuseTyping)
{
    Gtk::Entry& display = entry("entry7");
    display.grab_focus();
    pump();
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    key->key.window = GDK_WINDOW(g_object_ref(display.get_window()->gobj()));
    key->key.keyval = GDK_KEY_1;
    key->key.string = g_strdup("1");
    key->key.length = 1;
    gtk_widget_event(GTK_WIDGET(display.gobj()), key);
    gdk_event_free(key);
    pump();
    EXPECT_EQ(display.get_text(), "");
}

TEST_F(WindowTest, CalculateFillsTheUartTableInErrorOrder)
{
    calculate(window, "16000000", "9600", "500");
    const auto rows = shownRows(uartView());
    ASSERT_EQ(rows.size(), 813u);
    EXPECT_EQ(rows.front()[0], 1);
    EXPECT_EQ(rows.front()[1], 1583);
    EXPECT_EQ(rows.back()[0], 2);
    EXPECT_EQ(rows.back()[1], 876);
    expectSortedBy(rows, 3, true);
    EXPECT_EQ(cellText(uartView(), 0, 0), "1");
    EXPECT_EQ(cellText(uartView(), 0, 2), "10101.010101");
    EXPECT_EQ(cellText(uartView(), 0, 3), "-5.218855");
}

// The six register displays, the message line and the timing lines.
std::vector<std::string> canSide(Gtk::Widget& window)
{
    std::vector<std::string> shown;
    for (const char* name : {"entry7", "entry8", "entry9", "entry10", "entry11", "entry12"})
        shown.push_back(widget<Gtk::Entry>(window, name).get_text());
    for (const char* name : {"label1", "label_timing"})
        shown.push_back(widget<Gtk::Label>(window, name).get_text());
    return shown;
}

TEST_F(WindowTest, ABadClockEmptiesBothTables)
{
    for (const char* clock : {"", "abc", "16 MHz", "0x10", "1e"}) {
        calculate(window, "16000000", "9600", "500");
        ASSERT_FALSE(shownRows(canView()).empty());
        calculate(window, clock, "115200", "125");
        EXPECT_TRUE(shownRows(uartView()).empty()) << "'" << clock << "'";
        EXPECT_TRUE(shownRows(canView()).empty()) << "'" << clock << "'";
        EXPECT_EQ(canSide(window), (std::vector<std::string>{"", "", "", "", "", "", "",
                                                             "Frequenz ist keine Zahl"}))
            << "'" << clock << "'";
        // An empty model, not none: without one the toolkit hides the headers.
        EXPECT_TRUE(uartView().get_model());
        EXPECT_TRUE(canView().get_model());
    }
}

TEST_F(WindowTest, AnUnparsedRateEmptiesOnlyItsOwnTable)
{
    calculate(window, "16000000", "9600", "500");
    const auto canBefore = shownRows(canView());
    calculate(window, "16000000", "", "500");
    EXPECT_TRUE(shownRows(uartView()).empty());
    EXPECT_EQ(shownRows(canView()), canBefore);

    calculate(window, "12000000", "9600", "kbit");
    EXPECT_EQ(shownRows(uartView()).size(), searchUart(12000000, 9600).size());
    EXPECT_TRUE(shownRows(canView()).empty());
    EXPECT_EQ(canSide(window), (std::vector<std::string>{"", "", "", "", "", "", "",
                                                         "CAN-Baud ist keine Zahl"}));
    // An empty CAN field after a search for another clock: nothing of the
    // old clock's setting is left to copy.
    calculate(window, "16000000", "115200", "250");
    calculate(window, "12000000", "115200", "");
    EXPECT_TRUE(shownRows(canView()).empty());
    EXPECT_EQ(canSide(window)[0], "");
}

TEST_F(WindowTest, InfinityAndNanClocksEmptyBothTables)
{
    for (const char* clock : {"inf", "-Infinity", "NaN"}) {
        calculate(window, "16000000", "9600", "500");
        calculate(window, clock, "9600", "500");
        ASSERT_TRUE(uartView().get_model()) << clock;
        EXPECT_TRUE(shownRows(uartView()).empty()) << clock;
        EXPECT_TRUE(shownRows(canView()).empty()) << clock;
    }
}

TEST_F(WindowTest, PressingTwiceRebuildsTheSameTables)
{
    calculate(window, "16000000", "300", "125");
    const auto uartFirst = shownRows(uartView());
    const auto canFirst = shownRows(canView());
    const auto uartModel = uartView().get_model();
    widget<Gtk::Button>(window, "button1").clicked();
    pump();
    EXPECT_NE(uartView().get_model(), uartModel);
    EXPECT_EQ(shownRows(uartView()), uartFirst);
    EXPECT_EQ(shownRows(canView()), canFirst);
}

// The header-click rules, run on both tables: each table keeps its own
// stored column and direction.
class HeaderSortTest : public WindowTest, public testing::WithParamInterface<const char*> {
protected:
    Gtk::TreeView& view() { return widget<Gtk::TreeView>(window, GetParam()); }
    int errorColumn() { return GetParam() == std::string("treeview1") ? 3 : 5; }
};

TEST_P(HeaderSortTest, AHeaderClickBeforeTheFirstSearchDoesNoHarm)
{
    clickHeader(view(), 0);
    clickHeader(view(), 1);
    calculate(window, "16000000", "9600", "500");
    expectSortedBy(shownRows(view()), errorColumn(), true);
    // Nothing was stored by those clicks: the first click on column 0 after
    // the search still reverses the initial direction.
    clickHeader(view(), 0);
    expectSortedBy(shownRows(view()), 0, false);
}

// A click on the column sorted last flips the stored direction (the first
// click on column 0 after a search: descending), a click on another column
// sorts it ascending; each sort is stable on the order shown, and only the
// clicked header shows its arrow, pointing the way the rows run.
TEST_P(HeaderSortTest, EachClickIsAStableSortOfTheShownOrder)
{
    calculate(window, "16000000", "300", "125");  // many equal values
    const std::vector<Row> fresh = shownRows(view());
    std::vector<Row> expected = fresh;
    selectRow(view(), 5);
    const Row selected = expected[5];
    int storedColumn = 0;
    bool ascending = true;
    for (int column : {0, 0, 1, errorColumn(), errorColumn(), 2, 2, 0, 3}) {
        if (column == storedColumn) {
            ascending = !ascending;
        } else {
            storedColumn = column;
            ascending = true;
        }
        std::stable_sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
            return ascending ? a[column] < b[column] : a[column] > b[column];
        });
        clickHeader(view(), column);
        ASSERT_EQ(shownRows(view()), expected) << "after a click on column " << column;
        const Gtk::TreeModel::iterator now = view().get_selection()->get_selected();
        ASSERT_TRUE(now);
        EXPECT_EQ(shownRows(view())[view().get_model()->get_path(now)[0]], selected);
        gint sortColumn = -1;
        GtkSortType order = GTK_SORT_ASCENDING;
        ASSERT_TRUE(gtk_tree_sortable_get_sort_column_id(
            GTK_TREE_SORTABLE(gtk_tree_view_get_model(view().gobj())), &sortColumn, &order));
        EXPECT_EQ(sortColumn, column);
        EXPECT_EQ(order, ascending ? GTK_SORT_ASCENDING : GTK_SORT_DESCENDING);
        for (int other = 0; other < static_cast<int>(view().get_columns().size()); ++other)
            EXPECT_EQ(indicatorShown(view(), other), other == column) << "column " << other;
        EXPECT_EQ(view().get_column(column)->get_sort_order(),
                  ascending ? Gtk::SORT_ASCENDING : Gtk::SORT_DESCENDING);
    }

    // A new search shows error order again, with no arrow; the stored
    // column and direction stay, so the next click on it flips them.
    calculate(window, "16000000", "300", "125");
    EXPECT_EQ(shownRows(view()), fresh);
    EXPECT_FALSE(indicatorShown(view(), 3));
    clickHeader(view(), 3);
    expectSortedBy(shownRows(view()), 3, !ascending);
}

TEST_P(HeaderSortTest, DraggingARowMovesNothing)
{
    calculate(window, "16000000", "9600", "500");
    const bool uart = GetParam() == std::string("treeview1");
    widget<Gtk::Notebook>(window, "notebook1").set_current_page(uart ? 0 : 1);
    pump();
    const auto before = shownRows(view());
    Gtk::TreeModel::Path path;
    Gtk::TreeModel::Path end;
    ASSERT_TRUE(view().get_visible_range(path, end));
    Gdk::Rectangle cell;
    view().get_cell_area(path, *view().get_column(0), cell);
    int x = 0, y = 0;
    view().get_bin_window()->get_origin(x, y);
    x += cell.get_x() + cell.get_width() / 2;
    y += cell.get_y() + cell.get_height() / 2;

    // A press, motion well past the drag threshold, a release.
    movePointer(x, y);
    pump();
    pointerButton(1, true);
    pump();
    EXPECT_EQ(view().get_selection()->count_selected_rows(), 1) << "the press reached the view";
    for (int step = 1; step <= 10; ++step) {
        movePointer(x + step, y + 8 * step);
        pump();
    }
    pointerButton(1, false);
    pump();
    EXPECT_EQ(shownRows(view()), before);
    EXPECT_FALSE(view().get_reorderable());
}

INSTANTIATE_TEST_SUITE_P(BothTables, HeaderSortTest, testing::Values("treeview1", "treeview2"));

TEST_F(WindowTest, EachTableKeepsItsOwnSortState)
{
    calculate(window, "16000000", "9600", "500");
    clickHeader(uartView(), 2);
    clickHeader(canView(), 0);  // the CAN table still stores column 0: descending
    expectSortedBy(shownRows(canView()), 0, false);
    expectSortedBy(shownRows(uartView()), 2, true);
}

TEST_F(WindowTest, AHeaderClickKeepsTheSelectedRowInSight)
{
    calculate(window, "16000000", "9600", "500");
    const auto visible = [&] {
        Gtk::TreeModel::Path first, last;
        EXPECT_TRUE(uartView().get_visible_range(first, last));
        return std::pair{first[0], last[0]};
    };
    // The row in view: wherever the sort puts it, the view follows.
    selectRow(uartView(), 400);
    const Row picked = shownRows(uartView())[400];
    for (int column : {2, 2, 1, 0}) {
        clickHeader(uartView(), column);
        const int at = cursorRow(uartView());
        ASSERT_EQ(shownRows(uartView())[at], picked);
        const auto [first, last] = visible();
        EXPECT_TRUE(first <= at && at <= last) << "column " << column << ": row " << at
                                               << " not in " << first << ".." << last;
    }
    // A row scrolled out of sight stays out of sight: the view stays put.
    Gtk::TreeModel::Path top;
    top.push_back(0);
    uartView().scroll_to_row(top, 0.0);
    pump();
    const int at = cursorRow(uartView());
    ASSERT_GT(at, visible().second);
    clickHeader(uartView(), 3);
    EXPECT_EQ(topVisibleRow(uartView()), 0);
}

TEST_F(WindowTest, ClosingQuitsTheMainLoopAndKeepsTheWindow)
{
    EXPECT_TRUE(quitsTheMainLoop([&] {
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        event->any.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }));
    EXPECT_TRUE(window.get_visible());
}

} // namespace

namespace {

// The entries are read, and the tables written, in the user's notation.
using GermanWindowTest = InLocale<WindowTest, German>;

TEST_F(GermanWindowTest, ReadsAndShowsNumbersTheGermanWay)
{
    calculate(window, "16.000.000", "9600,0", "500");
    ASSERT_EQ(shownRows(uartView()).size(), 813u);
    EXPECT_EQ(cellText(uartView(), 0, 2), "10101,010101");
    EXPECT_EQ(shownRows(canView()).size(), 36u);

    calculate(window, "16000000,5.0", "9600", "500");  // "." only groups digits
    EXPECT_TRUE(shownRows(uartView()).empty());
    EXPECT_EQ(widget<Gtk::Label>(window, "label_timing").get_text(), "Frequenz ist keine Zahl");
    // As "16,000,000" typed in English notation.
    calculate(window, "16.000.000", "9600", "500");
    calculate(window, "16,000,000", "9600", "500");
    EXPECT_TRUE(shownRows(canView()).empty());
}

} // namespace
