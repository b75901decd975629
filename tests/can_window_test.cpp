// The CAN page: its table after "Berechnen" and the register displays fed
// from the selected row, SJW and Oversampling.

#include "app/main_window.h"
#include "gui_support.h"

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include <array>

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
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i][0] == brp && rows[i][1] == prs && rows[i][2] == phs1 && rows[i][3] == phs2)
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

const Displays kPartExample = {"00000010", "00000010", "01101011", "0x02", "0x02", "0x6B", ""};

TEST_F(CanWindowTest, ShowsTheSettingsInErrorOrder)
{
    calculate(window, "16000000", "9600", "500");
    const auto rows = shownRows(canView());
    ASSERT_EQ(rows.size(), 36u);
    for (int i = 0; i < 36; ++i) {
        const int brp = i < 25 ? 1 : i < 27 ? 3 : 2;
        EXPECT_EQ(rows[i][0], brp) << "row " << i;
        EXPECT_EQ(rows[i][4] == 500, brp != 2) << "row " << i;
    }
    // Equal errors keep the search's loop order.
    EXPECT_EQ(rows[0], (Row{1, 1, 6, 5, 500, 0}));
    EXPECT_EQ(rows[24], (Row{1, 8, 3, 1, 500, 0}));
    EXPECT_EQ(rows[25], (Row{3, 1, 2, 1, 500, 0}));
    EXPECT_EQ(rows[26], (Row{3, 2, 1, 1, 500, 0}));
    EXPECT_EQ(cellText(canView(), 27, 4), "484.848485");
    EXPECT_EQ(cellText(canView(), 27, 5), "3.030303");
}

TEST_F(CanWindowTest, SelectingARowShowsItsRegisters)
{
    calculate(window, "16000000", "9600", "500");
    selectRow(canView(), rowOf(1, 1, 6, 5));
    EXPECT_EQ(displays(), kPartExample);

    setSjw(3);
    EXPECT_EQ(displays(), (Displays{"00000010", "01100010", "01101011", "0x02", "0x62", "0x6B", ""}));
    setSjw(0);
    setOversampling(false);
    EXPECT_EQ(displays(), (Displays{"00000010", "00000010", "01101010", "0x02", "0x02", "0x6A", ""}));
}

TEST_F(CanWindowTest, ReadsTheRowThroughTheResortedView)
{
    calculate(window, "16000000", "9600", "500");
    canView().get_column(2)->clicked();  // PHS1 ascending
    pump();
    canView().get_column(0)->clicked();  // BRP ascending
    pump();
    const int row = rowOf(3, 2, 1, 1);
    ASSERT_NE(row, 26) << "the clicks should have moved the row";
    selectRow(canView(), row);
    EXPECT_EQ(displays(), (Displays{"00000110", "00000100", "00010011", "0x06", "0x04", "0x13", ""}));
}

TEST_F(CanWindowTest, WarnsAboutOversamplingWithBrpZero)
{
    calculate(window, "16000000", "9600", "1000");
    selectRow(canView(), rowOf(0, 1, 6, 5));
    EXPECT_EQ(displays(), (Displays{"00000000", "00000010", "01101011", "0x00", "0x02", "0x6B",
                                    "Fehler: Oversampling nur bei BRP>0"}));
    setOversampling(false);
    EXPECT_EQ(displays(), (Displays{"00000000", "00000010", "01101010", "0x00", "0x02", "0x6A", ""}));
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
    EXPECT_EQ(displays(), (Displays{"00000010", "01000010", "01101010", "0x02", "0x42", "0x6A", ""}));
}

TEST_F(CanWindowTest, WithoutASelectionNothingChanges)
{
    const Displays empty{};
    setSjw(2);
    setOversampling(false);
    EXPECT_EQ(displays(), empty);

    calculate(window, "16000000", "9600", "500");
    selectRow(canView(), rowOf(1, 1, 6, 5));
    // A new search drops the selection; the displays keep their values.
    calculate(window, "16000000", "9600", "125");
    EXPECT_EQ(canView().get_selection()->count_selected_rows(), 0);
    const Displays before = displays();
    setSjw(1);
    setOversampling(true);
    EXPECT_EQ(displays(), before);
}

TEST_F(CanWindowTest, TheUartTableNeverTouchesTheRegisters)
{
    calculate(window, "16000000", "9600", "500");
    auto& uart = widget<Gtk::TreeView>(window, "treeview1");
    selectRow(uart, 0);
    selectRow(uart, 5);
    EXPECT_EQ(displays(), Displays{});
    selectRow(canView(), rowOf(1, 1, 6, 5));
    selectRow(uart, 3);
    EXPECT_EQ(displays(), kPartExample);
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
