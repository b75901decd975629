// The bus in the window: its inputs under "CAN Baud", the choice and the
// greyed rows they make on "Berechnen", and the bit drawn for the chosen
// setting.

#include "app/main_window.h"
#include "app/bit_view.h"
#include "calc/can/choice.h"
#include "calc/can/table.h"
#include "gui_support.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include "own_rows.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/spinbutton.h>

#include <set>

namespace {

class BusWindowTest : public testing::Test {
protected:
    BusWindowTest() { pump(); }

    Gtk::TreeView& canView() { return widget<Gtk::TreeView>(window, "treeview2"); }
    Gtk::Entry& entry(const char* name) { return widget<Gtk::Entry>(window, name); }
    std::string timing() { return widget<Gtk::Label>(window, "label_timing").get_text(); }

    // Fills the bus inputs, then the others, and presses "Berechnen".
    void calculateFor(const char* can, const char* length, const char* delay = "150",
                      const char* accuracy = "")
    {
        entry("entry_bus_length").set_text(length);
        entry("entry_node_delay").set_text(delay);
        entry("entry_clock_accuracy").set_text(accuracy);
        calculate(window, "16000000", "9600", can);
    }

    // The selected row's register values.
    std::vector<double> selected()
    {
        const int row = cursorRow(canView());
        if (row < 0 || canView().get_selection()->count_selected_rows() == 0)
            return {};
        const Row cells = shownRows(canView())[row];
        return {cells[0], cells[1], cells[2], cells[3]};
    }

    MainWindow window;
};

TEST_F(BusWindowTest, TheInputsWaitCollapsedUnderTheCanRate)
{
    auto& expander = widget<Gtk::Expander>(window, "expander_bus");
    EXPECT_FALSE(expander.get_expanded());
    EXPECT_FALSE(entry("entry_bus_length").get_mapped()) << "the window looks as without them";
    EXPECT_EQ(entry("entry_bus_length").get_text(), "");
    EXPECT_EQ(entry("entry_node_delay").get_text(), "150");
    // The clock's accuracy is beside the clock, in sight from the start.
    EXPECT_EQ(entry("entry_clock_accuracy").get_text(), "");
    EXPECT_TRUE(entry("entry_clock_accuracy").get_mapped());
    EXPECT_NE(entry("entry_clock_accuracy").get_tooltip_text().find("UART"), std::string::npos);
    EXPECT_NE(entry("entry_node_delay").get_tooltip_text().find("TXD-zu-RXD"), std::string::npos);
    for (const char* name : {"label_bus_length", "label_node_delay", "label_clock_accuracy"})
        EXPECT_NE(findByName(window, name), nullptr) << name;
    EXPECT_EQ(widget<Gtk::Label>(window, "label_bus_length").get_text(), "Buslänge [m]");
    expander.set_expanded(true);
    // The toolkit opens an expander over a few frames.
    for (int frame = 0; frame < 100 && !entry("entry_bus_length").get_mapped(); ++frame) {
        g_usleep(10000);
        settle();
    }
    EXPECT_TRUE(entry("entry_bus_length").get_mapped());
}

TEST_F(BusWindowTest, ALengthNarrowsTheChoiceAndGreysTheRowsThatMissIt)
{
    calculateFor("1000", "");
    EXPECT_EQ(selected(), (std::vector<double>{0, 6, 3, 3}));
    const auto all = shownRows(canView());
    for (std::size_t row = 0; row < all.size(); ++row)
        EXPECT_EQ(cellSensitive(canView(), row, 0), all[row][1] < 8 && all[row][2] < 8
                                                        && all[row][3] < 8)
            << "without a length only rows without bytes are grey";

    // Typed, not yet computed: nothing changes.
    entry("entry_bus_length").set_text("15");
    pump();
    EXPECT_EQ(selected(), (std::vector<double>{0, 6, 3, 3}));

    calculateFor("1000", "15");
    EXPECT_EQ(selected(), (std::vector<double>{0, 7, 3, 2}));
    EXPECT_EQ(timing(), "1000 kbit/s · Abtastpunkt 81.3 % (16 tq)\nOszillatortoleranz ±0.73 %\n"
                        "bis 20.0 m bei 150 ns je Knoten");
    const auto rows = shownRows(canView());
    int greyed = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const bool reaches = rows[row][7] >= 15;  // the max. Buslänge[m] column
        const bool fits = rows[row][1] < 8 && rows[row][2] < 8 && rows[row][3] < 8;
        EXPECT_EQ(cellSensitive(canView(), row, 0), reaches && fits) << "row " << row;
        greyed += !(reaches && fits);
    }
    EXPECT_GT(greyed, 0);
    // A greyed row is a valid setting, just not for this bus: its bytes show.
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows[row][7] < 15 && rows[row][1] < 8 && rows[row][2] < 8 && rows[row][3] < 8) {
            selectRow(canView(), row);
            EXPECT_NE(widget<Gtk::Entry>(window, "entry10").get_text(), "");
            EXPECT_EQ(widget<Gtk::Label>(window, "label1").get_text(), "");
            break;
        }
}

TEST_F(BusWindowTest, WhereNoRowSuitsItSaysWhatExists)
{
    calculateFor("500", "100");
    EXPECT_EQ(selected(), std::vector<double>{});
    EXPECT_EQ(widget<Gtk::Entry>(window, "entry10").get_text(), "");
    EXPECT_EQ(timing(), "Keine Einstellung für 100 m: höchstens 70 m bei 500 kbit/s; 100 m erreicht 250 kbit/s");
    calculateFor("500", "", "150", "1.5");
    EXPECT_EQ(timing(), "Keine Einstellung für ±1.5 % Taktgenauigkeit: höchstens ±1.25 %");
    calculateFor("500", "", "150", "0.6");
    EXPECT_EQ(selected(), (std::vector<double>{1, 7, 3, 2}));
}

TEST_F(BusWindowTest, UnreadableBusInputsEmptyTheCanSide)
{
    const auto warns = [&](const char* name) {
        return gtk_entry_get_icon_stock(entry(name).gobj(), GTK_ENTRY_ICON_SECONDARY) != nullptr;
    };
    const struct {
        const char *length, *delay, *accuracy, *marked, *why;
    } cases[] = {
        {"-1", "150", "", "entry_bus_length", "Buslänge ist keine Zahl ab 0"},
        {"", "", "", "entry_node_delay", "Knotenverzögerung ist keine Zahl ab 0"},
        {"", "150", "viel", "entry_clock_accuracy", "Taktgenauigkeit ist keine Zahl ab 0"},
    };
    for (const auto& c : cases) {
        calculateFor("500", c.length, c.delay, c.accuracy);
        EXPECT_TRUE(warns(c.marked)) << c.marked;
        EXPECT_TRUE(shownRows(canView()).empty()) << c.marked;
        // The UART table needs no bus, only the clock's accuracy.
        const bool accuracy = c.marked == std::string("entry_clock_accuracy");
        EXPECT_EQ(shownRows(widget<Gtk::TreeView>(window, "treeview1")).empty(), accuracy)
            << c.marked;
        EXPECT_EQ(widget<Gtk::Label>(window, "label_uart").get_text() == c.why, accuracy);
        EXPECT_EQ(timing(), c.why);
    }
    calculateFor("500", "40", "150", "0,1");  // "0,1" is no number in C
    EXPECT_TRUE(warns("entry_clock_accuracy"));
    EXPECT_FALSE(warns("entry_bus_length"));
    // Enter in a bus input computes, as in the others.
    entry("entry_clock_accuracy").set_text("0.1");
    entry("entry_clock_accuracy").activate();
    pump();
    EXPECT_FALSE(warns("entry_clock_accuracy"));
    EXPECT_EQ(selected(), (std::vector<double>{1, 7, 4, 1}));
}

TEST_F(BusWindowTest, APrescribedSamplePointWindowGreysTheRowsOutsideIt)
{
    auto& samplePoint = entry("entry_sample_point");
    EXPECT_EQ(samplePoint.get_text(), "");
    samplePoint.set_text("80-85");
    calculateFor("500", "");
    const std::vector<Row> all = shownRows(canView());
    ASSERT_FALSE(all.empty());
    for (int row = 0; row < static_cast<int>(all.size()); ++row) {
        if (all[row][6] > 85 || all[row][6] < 80) {
            EXPECT_FALSE(cellSensitive(canView(), row, 0)) << "row " << row;
        }
    }
    EXPECT_EQ(selected(), (std::vector<double>{1, 7, 3, 2}));  // 81.25 %
    EXPECT_NE(timing().find("Abtastpunkt-Vorgabe 80–85 %"), std::string::npos) << timing();
    // A window no row samples in: no row chosen, the line says what exists.
    entry("entry_fcpu").set_text("4000000");
    widget<Gtk::Button>(window, "button1").clicked();
    pump();
    EXPECT_EQ(canView().get_selection()->count_selected_rows(), 0);
    EXPECT_EQ(timing(), "Keine Einstellung mit Abtastpunkt 80–85 %: nächster 75.0 %");
    // Text that is no sample point: the icon with the reason, the CAN side empty.
    samplePoint.set_text("85-80");
    widget<Gtk::Button>(window, "button1").clicked();
    pump();
    EXPECT_NE(gtk_entry_get_icon_stock(samplePoint.gobj(), GTK_ENTRY_ICON_SECONDARY), nullptr);
    EXPECT_EQ(samplePoint.get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY), "Abtastpunkt: das untere Ende zuerst");
    EXPECT_TRUE(shownRows(canView()).empty());
    EXPECT_EQ(timing(), "Abtastpunkt: das untere Ende zuerst");
}

TEST_F(BusWindowTest, NoLineMakesTheWindowTaller)
{
    widget<Gtk::Expander>(window, "expander_bus").set_expanded(true);
    calculateFor("500", "");
    settle();
    // Every input and the lines' least height fit the default size.
    EXPECT_LE(window.size_request().height, MainWindow::kDefaultHeight);
    const int before = window.get_allocation().get_height();
    const struct {
        const char *length, *delay, *accuracy;
    } huge[] = {{"1e308", "150", ""}, {"", "1e308", ""}, {"", "150", "1e308"}, {"1e308", "1e308", "1e308"}};
    for (const auto& c : huge) {
        calculateFor("500", c.length, c.delay, c.accuracy);
        settle();
        EXPECT_LE(window.get_allocation().get_height(), before) << c.length << " " << c.delay << " " << c.accuracy;
    }
}

// The distinct colours the drawing shows on screen.
std::size_t coloursOf(Gtk::Widget& area)
{
    gdk_window_process_all_updates();
    settle();
    const Gtk::Allocation size = area.get_allocation();
    GdkPixbuf* pixels = gdk_pixbuf_get_from_drawable(nullptr, area.get_window()->gobj(), nullptr, 0,
                                                     0, 0, 0, size.get_width(), size.get_height());
    std::set<std::uint32_t> colours;
    const int stride = gdk_pixbuf_get_rowstride(pixels);
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    const guchar* data = gdk_pixbuf_get_pixels(pixels);
    for (int y = 0; y < size.get_height(); ++y)
        for (int x = 0; x < size.get_width(); ++x) {
            const guchar* p = data + y * stride + x * channels;
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    g_object_unref(pixels);
    return colours.size();
}

TEST_F(BusWindowTest, TheBitIsDrawnForTheSelectedSettingOnly)
{
    auto& drawing = widget<Gtk::DrawingArea>(window, "drawing_bit");
    calculateFor("500", "");
    ASSERT_GT(drawing.get_allocation().get_height(), 40);
    EXPECT_GT(coloursOf(drawing), 3u);
    const std::string words = drawing.get_tooltip_text();
    EXPECT_EQ(words.rfind("Bit aus 16 tq: Sync 1, Prop 8, Phase 1 5, Phase 2 2;", 0), 0u) << words;
    EXPECT_EQ(drawing.get_accessible()->get_description(), words);
    EXPECT_EQ(drawing.get_accessible()->get_name(), "Bit der gewählten CAN-Einstellung");
    // It follows SJW as the displays do.
    widget<Gtk::SpinButton>(window, "spinbutton1").set_value(0);
    pump();
    EXPECT_NE(drawing.get_tooltip_text().find("SJW 1 tq"), std::string::npos);

    calculateFor("5", "");  // nothing to select
    EXPECT_EQ(coloursOf(drawing), 1u) << "blank";
    EXPECT_EQ(drawing.get_tooltip_text(), "");
}

TEST_F(BusWindowTest, TheBitAsksForTheHeightItsLinesNeedAsThePaneChanges)
{
    auto& drawing = widget<Gtk::DrawingArea>(window, "drawing_bit");
    auto& panes = widget<Gtk::HPaned>(window, "hpaned1");
    calculateFor("125", "");
    const SearchTable<CanRow> table = canTable(ownCanFamily(), 16e6, 125);
    const CanRow& row = table.rows[table.opening];
    // The height layoutBit gives for the drawing's width, as the drawing
    // measures its texts.
    const auto needed = [&] {
        const BitTextMetrics metrics = bitTextMetrics(drawing);
        return static_cast<int>(layoutBit(row.timing, 16e6, 150,
                                          drawing.get_allocation().get_width() - 1, metrics.lineHeight,
                                          metrics.textWidth)
                                    .height
                                + 0.5);
    };
    const int atDefault = drawing.get_allocation().get_height();
    EXPECT_EQ(atDefault, needed());
    // Wider, the labels take fewer lines, and the drawing shrinks with them.
    panes.set_position(700);
    settle();
    EXPECT_EQ(drawing.get_allocation().get_height(), needed());
    EXPECT_LT(drawing.get_allocation().get_height(), atDefault);
    // The pane narrows no further than its inputs need.
    panes.set_position(90);
    settle();
    EXPECT_EQ(drawing.get_allocation().get_height(), needed());
    EXPECT_GE(drawing.get_allocation().get_height(), atDefault);
    panes.set_position(315);
    settle();
    EXPECT_EQ(drawing.get_allocation().get_height(), atDefault);
}

} // namespace

namespace {

// What no input asks for is not read: every input empty, then only a
// sample-point window beside the clock and rates, on every page, with a
// node on the Netz page. (The sanitizer build aborts on a read of an
// empty optional.)
TEST_F(BusWindowTest, InputsLeftEmptyAreNotRead)
{
    auto& notebook = widget<Gtk::Notebook>(window, "notebook1");
    widget<Gtk::Button>(window, "button_add_node").clicked();
    pump();
    for (int page = 0; page < 3; ++page) {
        notebook.set_current_page(page);
        entry("entry_node_delay").set_text("");
        calculate(window, "", "", "");
        entry("entry_node_delay").set_text("150");
        entry("entry_sample_point").set_text("80-85");
        calculate(window, "14745600", "9600", "250");
        entry("entry_sample_point").set_text("");
        if (page == 2)
            continue;  // the left pane shows the plan's node there
        // The window alone asks no tolerance: the chosen row lies inside it.
        ASSERT_EQ(selected().size(), 4u) << timing();
        EXPECT_EQ(timing().find("Keine Einstellung"), std::string::npos) << timing();
    }
}

} // namespace
