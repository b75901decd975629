// The UART side of the window: the table opens on the setting a receiver
// can use, greys those it cannot, and says under it what the selected one
// leaves for the clocks; the frame and the clock accuracy change that.

#include "app/main_window.h"
#include "calc/uart/tolerance.h"
#include "gui_support.h"

#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>

#include <atkmm/object.h>

namespace {

class UartWindowTest : public testing::Test {
protected:
    UartWindowTest() { pump(); }

    Gtk::TreeView& view() { return widget<Gtk::TreeView>(window, "treeview1"); }
    std::string line() { return widget<Gtk::Label>(window, "label_uart").get_text(); }
    Row chosen() { return shownRows(view()).at(cursorRow(view())); }

    MainWindow window;
};

TEST_F(UartWindowTest, TheLineDescribesTheSelectedSetting)
{
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(line(), "9603.842 bit/s · Fehler -0.04 % · 49 Abtastungen je Bit\n"
                      "Toleranz ±1.87 % für 8N1 (10 Bit) mit einer Gegenstelle von 16 Abtastungen");
    EXPECT_TRUE(cellSensitive(view(), cursorRow(view()), 0));

    // One sample per bit: greyed, and the line says why.
    selectRow(view(), 0);
    EXPECT_FALSE(cellSensitive(view(), 0, 0));
    EXPECT_EQ(line(), "10101.01 bit/s · Fehler -5.219 % · 1 Abtastungen je Bit\n"
                      "Toleranz ±0.00 % für 8N1 (10 Bit) mit einer Gegenstelle von 16 Abtastungen; diese Seite "
                      "trägt nur ±0.00 % (1 Abtastungen)\n"
                      "Unter 5 Abtastungen je Bit findet kein Empfänger die Bitmitte");
    // 16 samples, 5.2 % off: more than its tolerance.
    const std::vector<Row> rows = shownRows(view());
    int sixteen = 0;
    while (rows[sixteen][0] != 16)
        ++sixteen;
    selectRow(view(), sixteen);
    EXPECT_FALSE(cellSensitive(view(), sixteen, 0));
    EXPECT_NE(line().find("\nRatenfehler größer als die Toleranz"), std::string::npos) << line();

    // The headers say what BTR and BRR are.
    EXPECT_EQ(view().get_column(0)->get_widget()->get_tooltip_text(), "Abtastungen je Bit");
    EXPECT_NE(view().get_column(1)->get_widget()->get_tooltip_text().find("Taktteiler"),
              std::string::npos);
}

TEST_F(UartWindowTest, TheFrameRemarksTheTableAtOnce)
{
    calculate(window, "16000000", "9600", "500");
    const std::size_t count = shownRows(view()).size();
    auto& frame = widget<Gtk::ComboBoxText>(window, "combo_frame");
    EXPECT_EQ(frame.get_active_text(), "8N1");
    frame.set_active_text("9N1");
    pump();
    EXPECT_EQ(shownRows(view()).size(), count);
    const Row row = chosen();
    // The table shows the tolerance rounded down to its six decimals.
    EXPECT_DOUBLE_EQ(row[4], shownUartTolerance(static_cast<int>(row[0]), 11, UartPartner::Samples16, 6));
    EXPECT_NE(line().find("für 9N1 (11 Bit)"), std::string::npos) << line();
    for (const Row& shown : shownRows(view())) {
        if (shown[0] == 16) {
            EXPECT_DOUBLE_EQ(shown[4], 1.704545);  // 100 * 6 / 352 = 1.7045454...
        }
    }
    // And "Berechnen" keeps it.
    calculate(window, "16000000", "9600", "500");
    EXPECT_NE(line().find("für 9N1 (11 Bit)"), std::string::npos) << line();
}

TEST_F(UartWindowTest, AnAccuracyNoRowTakesLeavesNoChoice)
{
    widget<Gtk::Entry>(window, "entry_clock_accuracy").set_text("2.5");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(cursorRow(view()), -1);
    EXPECT_EQ(view().get_selection()->count_selected_rows(), 0);
    EXPECT_EQ(line(), "Keine UART-Einstellung für ±2.5 % Taktgenauigkeit mit einer Gegenstelle von 16 Abtastungen: "
                      "höchstens ±1.83 %");
    const std::vector<Row> rows = shownRows(view());
    ASSERT_EQ(rows.size(), 813u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_FALSE(cellSensitive(view(), static_cast<int>(i), 0)) << i;

    // With less, the choice comes back, and the line names the accuracy
    // where a row cannot take it.
    widget<Gtk::Entry>(window, "entry_clock_accuracy").set_text("1.5");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(chosen()[0], 49);
    int missing = 0;  // enough samples, too little room for 2 %
    while (rows[missing][0] < kUartMinSamples || cellSensitive(view(), missing, 0))
        ++missing;
    selectRow(view(), missing);
    EXPECT_NE(line().find("Ratenfehler plus Taktgenauigkeit größer als die Toleranz"),
              std::string::npos)
        << line();

    widget<Gtk::Entry>(window, "entry_uart").set_text("schnell");
    calculate(window, "16000000", "schnell", "500");
    EXPECT_TRUE(shownRows(view()).empty());
    EXPECT_EQ(line(), "UART-Baud ist keine Zahl");
}

} // namespace

namespace {

// The chosen row stays at the top of the view, and is drawn there, after
// every search and frame change, with the table's page in front or not.
TEST_F(UartWindowTest, TheChosenRowIsShownAfterEverySearch)
{
    auto& notebook = widget<Gtk::Notebook>(window, "notebook1");
    auto& frame = widget<Gtk::ComboBoxText>(window, "combo_frame");
    const auto expectChosenOnTop = [&](const char* step) {
        notebook.set_current_page(0);
        settle();
        expectShownAtTheTopAndDrawn(view(), cursorRow(view()), step);
    };
    calculate(window, "16000000", "300", "125");
    expectChosenOnTop("16 MHz / 300");
    calculate(window, "16000000", "300", "125");
    expectChosenOnTop("pressed again");
    frame.set_active_text("8E1");
    pump();
    expectChosenOnTop("frame 8E1");
    frame.set_active_text("8N1");
    pump();
    expectChosenOnTop("frame 8N1 again");
    notebook.set_current_page(1);
    pump();
    calculate(window, "16000000", "300", "125");
    expectChosenOnTop("searched on the CAN page");
}

} // namespace

namespace {

// The partner re-marks the table and the line at once, as the frame does.
TEST_F(UartWindowTest, ThePartnerReMarksTheTable)
{
    auto& partner = widget<Gtk::ComboBoxText>(window, "combo_partner");
    EXPECT_EQ(partner.get_active_text(), "16 Abtastungen");
    EXPECT_EQ(widget<Gtk::Label>(window, "label_partner").get_text(), "Gegenstelle");
    widget<Gtk::Entry>(window, "entry_clock_accuracy").set_text("2");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(cursorRow(view()), -1) << "no row takes ±2 % against 16 samples";
    partner.set_active_text("wie diese Seite");
    pump();
    EXPECT_EQ(chosen()[0], 49);
    EXPECT_NEAR(chosen()[4], 2.346938, 1e-9);
    EXPECT_EQ(line(), "9603.842 bit/s · Fehler -0.04 % · 49 Abtastungen je Bit\n"
                      "Toleranz ±2.34 % für 8N1 (10 Bit) mit einer Gegenstelle wie diese Seite");
    // 14 samples against 8: the partner's budget is the smaller.
    widget<Gtk::Entry>(window, "entry_clock_accuracy").set_text("");
    partner.set_active_text("8 Abtastungen");
    calculate(window, "16000000", "9600", "500");
    const std::vector<Row> rows = shownRows(view());
    int fourteen = 0;
    while (rows[fourteen][0] != 14)
        ++fourteen;
    EXPECT_DOUBLE_EQ(rows[fourteen][4], 1.25);
    // And 5 samples against 16: this end's.
    partner.set_active_text("16 Abtastungen");
    pump();
    const std::vector<Row> again = shownRows(view());
    int five = 0;
    while (again[five][0] != 5)
        ++five;
    selectRow(view(), five);
    EXPECT_NE(line().find("; diese Seite trägt nur ±1.00 % (5 Abtastungen)"), std::string::npos) << line();
}

// A partner on a crystal leaves this end what its accuracy does not take:
// at 16 MHz and 115200 bit/s the double-speed divider (8 samples, BRR 16,
// -2.12 %) suits against a ±0.01 % partner, not against one of this end's.
TEST_F(UartWindowTest, AnAccuratePartnerLeavesThisEndTheBudget)
{
    // Beside the partner's combo, named by its tooltip and for a screen
    // reader.
    auto& accuracy = widget<Gtk::Entry>(window, "entry_partner_accuracy");
    ASSERT_TRUE(accuracy.get_mapped());
    EXPECT_EQ(accuracy.get_parent()->get_parent(), widget<Gtk::ComboBoxText>(window, "combo_partner").get_parent());
    EXPECT_EQ(accuracy.get_tooltip_text().rfind("Genauigkeit der Gegenstelle [%]: ", 0), 0u);
    EXPECT_EQ(accuracy.get_accessible()->get_name(), "Genauigkeit der Gegenstelle [%]");
    const auto doubleSpeed = [&] {
        const std::vector<Row> rows = shownRows(view());
        int at = 0;
        while (rows.at(at)[0] != 8 || rows.at(at)[1] != 16)
            ++at;
        return at;
    };
    calculate(window, "16000000", "115200", "500");
    EXPECT_FALSE(cellSensitive(view(), doubleSpeed(), 0));
    accuracy.set_text("0.01");
    calculate(window, "16000000", "115200", "500");
    const int at = doubleSpeed();
    EXPECT_TRUE(cellSensitive(view(), at, 0));
    // 2.5 % less the double 0.01, a little above 1/100: rounded down.
    EXPECT_DOUBLE_EQ(shownRows(view())[at][4], 2.489999);
    selectRow(view(), at);
    EXPECT_NE(line().find("Toleranz ±2.48 % für 8N1 (10 Bit) mit einer Gegenstelle von 16 Abtastungen ±0.01 %"),
              std::string::npos)
        << line();
    // What cannot be read empties the table, as for every input.
    accuracy.set_text("genau");
    calculate(window, "16000000", "115200", "500");
    EXPECT_TRUE(shownRows(view()).empty());
    EXPECT_EQ(line(), "Genauigkeit der Gegenstelle ist keine Zahl ab 0");
}

} // namespace
