// The CAN page: its table after "Berechnen" and the register displays fed
// from the selected row, SJW and Oversampling.

#include "app/main_window.h"
#include "gui_support.h"

#include "scoped_locale.h"

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/spinbutton.h>

#include <array>
#include <clocale>

namespace {

using Displays = std::array<std::string, 7>;  // CANBT1..3 binary, CANBT1..3 hex, message

class CanWindowTest : public testing::Test {
protected:
    CanWindowTest() { pump(); }

    Gtk::TreeView& canView() { return widget<Gtk::TreeView>(window, "treeview2"); }
    Gtk::SpinButton& sjw() { return widget<Gtk::SpinButton>(window, "spinbutton1"); }
    Gtk::CheckButton& oversampling() { return widget<Gtk::CheckButton>(window, "checkbutton1"); }

    Displays displays()
    {
        Displays shown;
        const char* names[] = {"entry7", "entry8", "entry9", "entry10", "entry11", "entry12"};
        for (int i = 0; i < 6; ++i)
            shown[i] = widget<Gtk::Entry>(window, names[i]).get_text();
        shown[6] = widget<Gtk::Label>(window, "label1").get_text();
        return shown;
    }

    // The view row showing the given setting.
    int rowOf(int brp, int prs, int phs1, int phs2)
    {
        const auto rows = shownRows(canView());
        const auto is = [&](const Row& row, const char* title, int value) {
            return row[columnTitled(canView(), title)] == value;
        };
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (is(rows[i], "BRP", brp) && is(rows[i], "PRS", prs) && is(rows[i], "PHS1", phs1)
                && is(rows[i], "PHS2", phs2))
                return static_cast<int>(i);
        throw std::runtime_error("setting not in the table");
    }

    void setSjw(int value)
    {
        sjw().set_value(value);
        pump();
    }

    void setOversampling(bool on)
    {
        oversampling().set_active(on);
        pump();
    }

    MainWindow window;
};

const Displays kFirstRowThreeSamples = {"00000010", "00000010", "01011101", "0x02", "0x02", "0x5D", ""};

TEST_F(CanWindowTest, ShowsTheSettingsInErrorOrder)
{
    calculate(window, "16000000", "9600", "500");
    const auto rows = shownRows(canView());
    ASSERT_EQ(rows.size(), 36u);
    for (int i = 0; i < 36; ++i) {
        const int brp = i < 25 ? 1 : i < 27 ? 3 : 2;
        EXPECT_EQ(rows[i][columnTitled(canView(), "BRP")], brp) << "row " << i;
        EXPECT_EQ(rows[i][columnTitled(canView(), "BAUD")] == 500, brp != 2) << "row " << i;
    }
    // Equal errors keep the search's loop order.
    // Columns: BRP, PRS, PHS1, PHS2, BAUD, error, sample point, the longest
    // bus (150 ns a node), drawn sensitive, weight (bold for the recommended
    // setting).
    EXPECT_EQ(rows[0], (Row{1, 1, 6, 5, 500, 0, 62.5, 0, 1, 400}));
    EXPECT_EQ(rows[14], (Row{1, 4, 7, 1, 500, 0, 87.5, 32.5, 1, 400}));
    EXPECT_EQ(rows[rowOf(1, 7, 4, 1)], (Row{1, 7, 4, 1, 500, 0, 87.5, 70, 1, 700}));
    EXPECT_EQ(rows[24], (Row{1, 8, 3, 1, 500, 0, 1400.0 / 16, 82.5, 0, 400}));
    EXPECT_EQ(rows[25], (Row{3, 1, 2, 1, 500, 0, 600.0 / 8, 20, 1, 400}));
    EXPECT_EQ(rows[26], (Row{3, 2, 1, 1, 500, 0, 600.0 / 8, 45, 1, 400}));
    const int reach = columnTitled(canView(), "max. Buslänge[m]"), rate = columnTitled(canView(), "BAUD");
    const int error = columnTitled(canView(), "Fehler[%]"), point = columnTitled(canView(), "Abtastpunkt[%]");
    EXPECT_EQ(cellText(canView(), 14, reach), "32.5") << "one decimal";
    EXPECT_EQ(cellText(canView(), 27, rate), "484.848485");
    EXPECT_EQ(cellText(canView(), 27, error), "3.030303");
    EXPECT_EQ(cellText(canView(), 0, point), "62.500000");
    EXPECT_EQ(cellText(canView(), 24, point), "87.500000");
}

TEST_F(CanWindowTest, GreysOutSettingsWithoutRegisterBytes)
{
    calculate(window, "16000000", "9600", "500");
    const auto rows = shownRows(canView());
    int greyed = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool fits = rows[i][columnTitled(canView(), "PRS")] < 8 && rows[i][columnTitled(canView(), "PHS1")] < 8
                          && rows[i][columnTitled(canView(), "PHS2")] < 8;
        greyed += !fits;
        for (int column = 0; column < 8; ++column)
            ASSERT_EQ(cellSensitive(canView(), i, column), fits) << "row " << i;
    }
    EXPECT_GT(greyed, 0);
    // An insensitive row can still be picked: it shows why it has no bytes.
    selectRow(canView(), rowOf(1, 8, 3, 1));
    EXPECT_EQ(canView().get_selection()->count_selected_rows(), 1);
    EXPECT_EQ(displays()[6], "Fehler: PRS, PHS1 und PHS2 höchstens 7");
}

TEST_F(CanWindowTest, SortsBySamplePointLikeAnyColumn)
{
    calculate(window, "16000000", "9600", "500");
    const auto fresh = shownRows(canView());
    const int point = columnTitled(canView(), "Abtastpunkt[%]");
    canView().get_column(point)->clicked();
    pump();
    auto rows = shownRows(canView());
    for (std::size_t i = 1; i < rows.size(); ++i)
        ASSERT_LE(rows[i - 1][point], rows[i][point]) << "row " << i;
    EXPECT_TRUE(canView().get_column(point)->get_sort_indicator());
    canView().get_column(point)->clicked();
    pump();
    rows = shownRows(canView());
    for (std::size_t i = 1; i < rows.size(); ++i)
        ASSERT_GE(rows[i - 1][point], rows[i][point]) << "row " << i;
    // A new search opens in error order again.
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(shownRows(canView()), fresh);
}

TEST_F(CanWindowTest, EachRowBringsItsOwnSjwAndSampling)
{
    // 16 MHz / 500 kbit/s opens on BRP 1, PRS 7, PHS1 4, PHS2 1 with
    // SJW 1 and one sample.
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(sjw().get_value_as_int(), 1);
    EXPECT_FALSE(oversampling().get_active());
    EXPECT_EQ(displays(), (Displays{"00000010", "00101110", "00011000", "0x02", "0x2E", "0x18", ""}));
    // Another row: the longest jump its phase 2 allows.
    selectRow(canView(), rowOf(1, 1, 6, 5));
    EXPECT_EQ(sjw().get_value_as_int(), 3);
    EXPECT_EQ(displays(), (Displays{"00000010", "01100010", "01011100", "0x02", "0x62", "0x5C", ""}));

    // What the user sets stays for every row selected after it.
    setSjw(0);
    EXPECT_EQ(displays(), (Displays{"00000010", "00000010", "01011100", "0x02", "0x02", "0x5C", ""}));
    setOversampling(true);
    EXPECT_EQ(displays(), kFirstRowThreeSamples);
    selectRow(canView(), rowOf(3, 2, 1, 1));
    EXPECT_EQ(sjw().get_value_as_int(), 0);
    EXPECT_TRUE(oversampling().get_active());
    selectRow(canView(), rowOf(1, 1, 6, 5));
    EXPECT_EQ(displays(), kFirstRowThreeSamples);

    // Until the next "Berechnen".
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(sjw().get_value_as_int(), 1);
    EXPECT_FALSE(oversampling().get_active());
    selectRow(canView(), rowOf(1, 1, 6, 5));
    EXPECT_EQ(sjw().get_value_as_int(), 3);
}

TEST_F(CanWindowTest, WhatTheUserLeftAloneStillFollowsTheRow)
{
    // 2 MHz / 125 kbit/s: BRP 0 samples once, BRP 1 three times.
    calculate(window, "2000000", "9600", "125");
    ASSERT_EQ(shownRows(canView())[cursorRow(canView())][columnTitled(canView(), "BRP")], 0);
    EXPECT_FALSE(oversampling().get_active());
    setSjw(0);
    selectRow(canView(), rowOf(1, 1, 2, 1));
    EXPECT_EQ(sjw().get_value_as_int(), 0);
    EXPECT_TRUE(oversampling().get_active());
    EXPECT_EQ(displays(), (Displays{"00000010", "00000010", "00010101", "0x02", "0x02", "0x15", ""}));
    selectRow(canView(), rowOf(0, 7, 4, 1));
    EXPECT_FALSE(oversampling().get_active());
    EXPECT_EQ(displays()[6], "");
}

TEST_F(CanWindowTest, ReadsTheRowThroughTheResortedView)
{
    calculate(window, "16000000", "9600", "500");
    canView().get_column(columnTitled(canView(), "PHS1"))->clicked();  // ascending
    pump();
    canView().get_column(columnTitled(canView(), "BRP"))->clicked();  // ascending
    pump();
    const int row = rowOf(3, 2, 1, 1);
    ASSERT_NE(row, 26) << "the clicks should have moved the row";
    selectRow(canView(), row);
    EXPECT_EQ(displays(), (Displays{"00000110", "00100100", "00010010", "0x06", "0x24", "0x12", ""}));
}

TEST_F(CanWindowTest, WarnsAboutOversamplingWithBrpZeroAndALongJump)
{
    calculate(window, "16000000", "9600", "1000");
    selectRow(canView(), rowOf(0, 1, 6, 5));
    EXPECT_EQ(displays(), (Displays{"00000000", "01100010", "01011100", "0x00", "0x62", "0x5C", ""}));
    // The bytes stay on show beside the error.
    setOversampling(true);
    EXPECT_EQ(displays(), (Displays{"00000000", "01100010", "01011101", "0x00", "0x62", "0x5D",
                                    "Fehler: Oversampling nur bei BRP>0"}));
    setOversampling(false);
    EXPECT_EQ(displays()[6], "");
    // PHS2 1: phase 2 is 2 tq, so a jump of 3 tq is refused.
    selectRow(canView(), rowOf(0, 7, 4, 1));
    EXPECT_EQ(displays()[6], "");
    setSjw(2);
    EXPECT_EQ(displays(), (Displays{"00000000", "01001110", "00011000", "0x00", "0x4E", "0x18",
                                    "Fehler: SJW länger als PHS2"}));
    setSjw(1);
    EXPECT_EQ(displays()[6], "");
}

TEST_F(CanWindowTest, RefusesSettingsWhoseSegmentsDoNotFitTheirField)
{
    calculate(window, "16000000", "9600", "500");
    selectRow(canView(), rowOf(1, 1, 6, 5));
    selectRow(canView(), rowOf(1, 1, 8, 3));
    EXPECT_EQ(displays(), (Displays{"", "", "", "", "", "", "Fehler: PRS, PHS1 und PHS2 höchstens 7"}));
    setSjw(2);
    setOversampling(false);
    EXPECT_EQ(displays()[6], "Fehler: PRS, PHS1 und PHS2 höchstens 7");
    selectRow(canView(), rowOf(1, 1, 6, 5));
    EXPECT_EQ(displays(), (Displays{"00000010", "01000010", "01011100", "0x02", "0x42", "0x5C", ""}));
}

TEST_F(CanWindowTest, WithoutASelectionNothingChanges)
{
    const Displays empty{};
    setSjw(2);
    setOversampling(false);
    EXPECT_EQ(displays(), empty);

    // A search that finds nothing leaves nothing selected, and nothing of
    // the previous search's setting on show.
    calculate(window, "16000000", "9600", "500");
    EXPECT_NE(displays(), empty);
    calculate(window, "16000000", "9600", "5");
    EXPECT_TRUE(shownRows(canView()).empty());
    EXPECT_EQ(canView().get_selection()->count_selected_rows(), 0);
    EXPECT_EQ(displays(), empty);
    setSjw(1);
    setOversampling(true);
    EXPECT_EQ(displays(), empty);
}

TEST_F(CanWindowTest, TheUartTableNeverTouchesTheRegisters)
{
    calculate(window, "16000000", "9600", "500");
    const Displays recommended = displays();
    auto& uart = widget<Gtk::TreeView>(window, "treeview1");
    selectRow(uart, 0);
    selectRow(uart, 5);
    EXPECT_EQ(displays(), recommended);
    selectRow(canView(), rowOf(1, 1, 6, 5));
    const Displays picked = displays();
    selectRow(uart, 3);
    EXPECT_EQ(displays(), picked);
}

TEST_F(CanWindowTest, TheTimingLineFollowsTheChosenSetting)
{
    auto& timing = widget<Gtk::Label>(window, "label_timing");
    EXPECT_EQ(timing.get_text(), "");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(timing.get_text(),
              "500 kbit/s · Abtastpunkt 87.5 % (16 tq)\nOszillatortoleranz ±0.48 %\n"
              "bis 70.0 m bei 150 ns je Knoten");
    EXPECT_FALSE(widget<Gtk::HBox>(window, "hbox_warning").get_visible());
    selectRow(canView(), rowOf(1, 1, 6, 5));
    EXPECT_EQ(timing.get_text(),
              "500 kbit/s · Abtastpunkt 62.5 % (16 tq)\nOszillatortoleranz ±1.25 %\n"
              "bis 0.0 m bei 150 ns je Knoten");
    EXPECT_TRUE(widget<Gtk::HBox>(window, "hbox_warning").get_visible());
    EXPECT_EQ(widget<Gtk::Label>(window, "label_warning").get_text(), "deckt bei 150 ns je Knoten keinen Bus ab");
    setSjw(0);
    EXPECT_EQ(timing.get_text(),
              "500 kbit/s · Abtastpunkt 62.5 % (16 tq)\nOszillatortoleranz ±0.31 %\n"
              "bis 0.0 m bei 150 ns je Knoten");
    // A setting without register bytes still gets its timing line.
    selectRow(canView(), rowOf(1, 8, 3, 1));
    EXPECT_EQ(timing.get_text(),
              "500 kbit/s · Abtastpunkt 87.5 % (16 tq)\nOszillatortoleranz ±0.31 %\n"
              "bis 82.5 m bei 150 ns je Knoten");
    // A new search shows its own recommended setting.
    calculate(window, "16000000", "9600", "125");
    EXPECT_EQ(timing.get_text(),
              "125 kbit/s · Abtastpunkt 87.5 % (16 tq)\nOszillatortoleranz ±0.48 %\n"
              "bis 370.0 m bei 150 ns je Knoten");
}

TEST_F(CanWindowTest, NamesARateErrorTheBusWillNotTake)
{
    // 14.7456 MHz has no setting nearer 250 kbit/s than 1.70 %; the chosen
    // timing tolerates ±0.51 %.
    calculate(window, "14745600", "9600", "250");
    EXPECT_EQ(widget<Gtk::Label>(window, "label_timing").get_text(),
              "245.76 kbit/s · Abtastpunkt 86.7 % (15 tq)\nOszillatortoleranz ±0.51 %\n"
              "bis 187.0 m bei 150 ns je Knoten");
    // The warning beside the theme's warning icon, as the inputs show theirs.
    auto& warning = widget<Gtk::HBox>(window, "hbox_warning");
    EXPECT_TRUE(warning.get_mapped());
    EXPECT_TRUE(widget<Gtk::Image>(window, "image_warning").get_mapped());
    EXPECT_EQ(widget<Gtk::Label>(window, "label_warning").get_text(),
              "Ratenfehler größer als die Oszillatortoleranz: nur mit Knoten desselben Takts");
    EXPECT_EQ(displays()[6], "");  // the bytes are still for use
    calculate(window, "16000000", "9600", "250");
    EXPECT_FALSE(warning.get_visible());
    EXPECT_EQ(widget<Gtk::Label>(window, "label_timing").get_text(),
              "250 kbit/s · Abtastpunkt 87.5 % (16 tq)\nOszillatortoleranz ±0.48 %\n"
              "bis 170.0 m bei 150 ns je Knoten");
}

// Where the recommended setting stands in the view: its row, and the rows
// it is drawn bold in.
struct Opening {
    int selected;
    int cursor;
    int top;
    std::vector<int> boldRows;
};

Opening openingOf(Gtk::TreeView& view)
{
    Opening opening{-1, cursorRow(view), topVisibleRow(view), {}};
    const Gtk::TreeModel::iterator selected = view.get_selection()->get_selected();
    if (selected)
        opening.selected = view.get_model()->get_path(selected)[0];
    const int rows = static_cast<int>(shownRows(view).size());
    for (int row = 0; row < rows; ++row) {
        const int weight = cellWeight(view, row, 0);
        for (int column = 1; column < 8; ++column)
            EXPECT_EQ(cellWeight(view, row, column), weight) << "row " << row;
        if (weight != 400)
            opening.boldRows.push_back(row);
    }
    return opening;
}

TEST_F(CanWindowTest, OpensOnTheRecommendedSettingOnEitherPage)
{
    auto& notebook = widget<Gtk::Notebook>(window, "notebook1");
    // Searched while the UART page shows.
    calculate(window, "16000000", "9600", "125");
    const int recommended = rowOf(7, 7, 4, 1);  // 87.5 %, 16 tq
    notebook.set_current_page(1);
    pump();
    Opening opening = openingOf(canView());
    EXPECT_EQ(opening.selected, recommended);
    EXPECT_EQ(opening.cursor, recommended);
    EXPECT_EQ(opening.top, recommended);
    EXPECT_EQ(opening.boldRows, std::vector<int>{recommended});
    EXPECT_EQ(displays(), (Displays{"00001110", "00101110", "00011001", "0x0E", "0x2E", "0x19", ""}));
    EXPECT_EQ(widget<Gtk::Label>(window, "label_timing").get_text(),
              "125 kbit/s · Abtastpunkt 87.5 % (16 tq)\nOszillatortoleranz ±0.48 %\n"
              "bis 370.0 m bei 150 ns je Knoten");

    // Searched while the CAN page shows: SJW and Oversampling as set
    // before give way to the setting's own.
    setSjw(0);
    setOversampling(true);
    calculate(window, "16000000", "9600", "1000");
    const int fast = rowOf(0, 6, 3, 3);  // 75 %, 16 tq
    opening = openingOf(canView());
    EXPECT_EQ(opening.selected, fast);
    EXPECT_EQ(opening.cursor, fast);
    EXPECT_EQ(opening.boldRows, std::vector<int>{fast});
    // At the top, as near as the end of the list allows.
    const int rows = static_cast<int>(shownRows(canView()).size());
    Gtk::TreeModel::Path first, last;
    ASSERT_TRUE(canView().get_visible_range(first, last));
    EXPECT_TRUE(opening.top == fast || last[0] == rows - 1) << opening.top;
    EXPECT_EQ(displays(), (Displays{"00000000", "01101100", "00110110", "0x00", "0x6C", "0x36", ""}));

    // Bold in every sort order, until the next search.
    canView().get_column(columnTitled(canView(), "Abtastpunkt[%]"))->clicked();
    pump();
    opening = openingOf(canView());
    EXPECT_EQ(opening.boldRows, std::vector<int>{rowOf(0, 6, 3, 3)});
    EXPECT_EQ(opening.selected, rowOf(0, 6, 3, 3));
    canView().get_column(columnTitled(canView(), "BRP"))->clicked();
    pump();
    EXPECT_EQ(openingOf(canView()).boldRows, std::vector<int>{rowOf(0, 6, 3, 3)});
}

TEST_F(CanWindowTest, SaysWhyTheTableIsEmpty)
{
    auto& timing = widget<Gtk::Label>(window, "label_timing");
    calculate(window, "16000000", "9600", "5");
    EXPECT_EQ(timing.get_text(), "Keine CAN-Einstellung innerhalb von 5 %");
    // A rate typed in bit/s.
    calculate(window, "16000000", "9600", "500000");
    EXPECT_EQ(timing.get_text(),
              "Keine CAN-Einstellung innerhalb von 5 %\nCAN-Baud in kbit/s, z. B. 500");
    calculate(window, "16000000", "9600", "83333");
    EXPECT_EQ(timing.get_text(),
              "Keine CAN-Einstellung innerhalb von 5 %\nCAN-Baud in kbit/s, z. B. 83.333");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(timing.get_text().raw().rfind("500 kbit/s", 0), 0u);
}

TEST_F(CanWindowTest, SjwTypedIntoTheSpinButtonCountsAtOnce)
{
    calculate(window, "16000000", "9600", "500");
    selectRow(canView(), rowOf(1, 1, 6, 5));
    sjw().set_text("2");  // typed, not yet activated
    pump();
    EXPECT_EQ(displays()[1], "01000010");
    sjw().update();  // Enter or leaving the field commits the value
    pump();
    EXPECT_EQ(sjw().get_value_as_int(), 2);
    EXPECT_EQ(displays()[1], "01000010");
    sjw().set_text("9");
    pump();
    EXPECT_EQ(displays()[1], "01100010");
    sjw().update();
    pump();
    EXPECT_EQ(sjw().get_text(), "3");
    EXPECT_EQ(displays()[1], "01100010");
}

} // namespace

namespace {

using GermanCanWindowTest = InLocale<CanWindowTest, German>;

TEST_F(GermanCanWindowTest, SamplePointAndTimingLineInGermanNotation)
{
    calculate(window, "16.000.000", "9600", "500");
    EXPECT_EQ(cellText(canView(), 0, 6), "62,500000");
    selectRow(canView(), rowOf(2, 1, 5, 1));
    EXPECT_EQ(widget<Gtk::Label>(window, "label_timing").get_text(),
              "484,848 kbit/s · Abtastpunkt 81,8 % (11 tq)\nOszillatortoleranz ±0,70 %\n"
              "bis 7,5 m bei 150 ns je Knoten");
    EXPECT_EQ(widget<Gtk::Label>(window, "label_warning").get_text(),
              "Ratenfehler größer als die Oszillatortoleranz: nur mit Knoten desselben Takts");
}

TEST_F(GermanCanWindowTest, TheKbitHintInGermanNotation)
{
    calculate(window, "16.000.000", "9600", "83.333,5");
    EXPECT_EQ(widget<Gtk::Label>(window, "label_timing").get_text(),
              "Keine CAN-Einstellung innerhalb von 5 %\nCAN-Baud in kbit/s, z. B. 83,334");
    calculate(window, "16.000.000", "9600", "500");
    EXPECT_EQ(openingOf(canView()).boldRows, std::vector<int>{rowOf(1, 7, 4, 1)});
    EXPECT_EQ(widget<Gtk::Label>(window, "label_timing").get_text(),
              "500 kbit/s · Abtastpunkt 87,5 % (16 tq)\nOszillatortoleranz ±0,48 %\n"
              "bis 70,0 m bei 150 ns je Knoten");
}

} // namespace

namespace {

TEST_F(CanWindowTest, TheSpinSaysTheJumpInQuanta)
{
    auto& quanta = widget<Gtk::Label>(window, "label_sjw_quanta");
    EXPECT_EQ(quanta.get_text(), "= 1 tq");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(sjw().get_value_as_int(), 1);
    EXPECT_EQ(quanta.get_text(), "= 2 tq");
    sjw().set_value(3);
    pump();
    EXPECT_EQ(quanta.get_text(), "= 4 tq");
}

TEST_F(CanWindowTest, NoInputTakesMoreThanANumberNeeds)
{
    // The toolkit lays out an entry's whole text on every key: a paste of
    // 16,000 digits is cut where no number needs more.
    Gtk::Clipboard::get()->set_text(std::string(16000, '9'));
    for (const char* name : {"entry_fcpu", "entry_clock_accuracy", "entry_uart", "entry_can",
                             "entry_bus_length", "entry_node_delay", "entry_sample_point", "spinbutton1"}) {
        auto& input = widget<Gtk::Entry>(window, name);
        input.set_text("");
        input.grab_focus();
        g_signal_emit_by_name(input.gobj(), "paste-clipboard");
        pump();
        EXPECT_EQ(input.get_text().size(), 64u) << name;
    }
}

} // namespace

namespace {

TEST_F(GermanCanWindowTest, AfterSearchesInARowTheRowsAreWhatAFullRedrawShows)
{
    // Narrow enough that the table scrolls sideways.
    window.resize(980, 530);
    widget<Gtk::Notebook>(window, "notebook1").set_current_page(1);
    for (const auto& [fcpu, can] : {std::pair{"16000000", "500"}, {"14,7456e6", "250"}, {"8000000", "1000"},
                                    {"16000000", "500"}})
        calculate(window, fcpu, "9600", can);
    EXPECT_TRUE(drawnAsAFullRedraw(canView())) << "cells drawn where the columns no longer are";
}

} // namespace

namespace {

// The chosen row stays at the top of the view, and is drawn there, after
// every search, whatever changed since the last one.
TEST_F(CanWindowTest, TheChosenRowIsShownAfterEverySearch)
{
    auto& notebook = widget<Gtk::Notebook>(window, "notebook1");
    auto& length = widget<Gtk::Entry>(window, "entry_bus_length");
    const auto expectChosenOnTop = [&](const char* step) {
        notebook.set_current_page(1);
        settle();
        expectShownAtTheTopAndDrawn(canView(), openingOf(canView()).selected, step);
    };
    // Searched on the UART page, shown when the CAN page comes to front.
    calculate(window, "14745600", "9600", "250");
    expectChosenOnTop("14.7456 MHz / 250 from the UART page");
    length.set_text("100");
    calculate(window, "20000000", "9600", "125");
    expectChosenOnTop("100 m");
    length.set_text("200");
    calculate(window, "20000000", "9600", "125");
    expectChosenOnTop("200 m");
    calculate(window, "20000000", "9600", "125");
    expectChosenOnTop("the same inputs again");
}

} // namespace
