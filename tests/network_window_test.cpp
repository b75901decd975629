// The "Netz" page: its node list edited in place, the plan "Berechnen"
// makes, its copies, and the left pane following its selected node.

#include "app/main_window.h"
#include "app/proof_view.h"
#include "calc/can/controller_text.h"
#include "calc/code/c_text.h"
#include "calc/core/text_format.h"
#include "calc/network/plan.h"
#include "calc/network/text.h"
#include "gui_support.h"
#include "read_all.h"
#include "x_input.h"

#include "own_rows.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>

#include <cstdio>
#include <functional>

namespace {

class NetworkWindowTest : public testing::Test {
protected:
    NetworkWindowTest() { pump(); }

    Gtk::TreeView& nodes() { return widget<Gtk::TreeView>(window, "treeview_nodes"); }
    Gtk::TreeView& plan() { return widget<Gtk::TreeView>(window, "treeview3"); }
    std::string summary() { return widget<Gtk::Label>(window, "label_network").get_text(); }

    void add()
    {
        widget<Gtk::Button>(window, "button_add_node").clicked();
        pump();
    }

    // The node list's view column with that title.
    Gtk::TreeViewColumn& nodeColumn(const char* title)
    {
        for (Gtk::TreeViewColumn* column : nodes().get_columns())
            if (column->get_title() == title)
                return *column;
        throw std::runtime_error(std::string("no column ") + title);
    }

    // Types the text into the node's cell as an edit in place ends.
    void edit(int node, const char* title, const char* text)
    {
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(nodeColumn(title).gobj()));
        g_signal_emit_by_name(cells->data, "edited", std::to_string(node).c_str(), text);
        g_list_free(cells);
        pump();
    }

    static GtkTreeIter rowIter(Gtk::TreeView& view, int row)
    {
        GtkTreeIter iter;
        gtk_tree_model_iter_nth_child(view.get_model()->gobj(), &iter, nullptr, row);
        return iter;
    }

    // The stock icon the row shows in the view's untitled first column:
    // the node list's or the plan's.
    std::string warningIcon(int node) { return warningIcon(nodes(), node); }
    static std::string warningIcon(Gtk::TreeView& view, int row)
    {
        GtkTreeViewColumn* column = view.get_column(0)->gobj();
        GtkTreeIter iter = rowIter(view, row);
        gtk_tree_view_column_cell_set_cell_data(column, view.get_model()->gobj(), &iter, FALSE, FALSE);
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
        gchar* stock = nullptr;
        g_object_get(cells->data, "stock-id", &stock, nullptr);
        g_list_free(cells);
        const std::string value = stock ? stock : "";
        g_free(stock);
        return value;
    }

    // The tooltip the node list shows with the pointer over the node's
    // cell of that column: moved there through the X server, as a user
    // does; "" where none shows.
    std::string tooltipAt(int node, Gtk::TreeViewColumn& column)
    {
        g_object_set(gtk_settings_get_default(), "gtk-tooltip-timeout", 1, "gtk-tooltip-browse-timeout", 1,
                     nullptr);
        widget<Gtk::Notebook>(window, "notebook1").set_current_page(2);
        window.present();
        settle();
        Gdk::Rectangle cell;
        nodes().get_cell_area(Gtk::TreePath(std::to_string(node)), column, cell);
        int x = 0, y = 0;
        nodes().get_bin_window()->get_origin(x, y);
        // Away first, so that the tooltip is asked for anew.
        movePointer(0, 0);
        settle();
        movePointer(x + cell.get_x() + cell.get_width() / 2, y + cell.get_y() + cell.get_height() / 2);
        for (int i = 0; i < 200; ++i) {
            settle();
            for (Gtk::Window* shown : Gtk::Window::list_toplevels())
                if (shown->get_name() == "gtk-tooltip" && shown->get_visible())
                    if (const Gtk::Label* label = findLabel(*shown))
                        return label->get_text();
            g_usleep(5000);
        }
        return "";
    }
    static const Gtk::Label* findLabel(Gtk::Widget& widget)
    {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget))
            return label;
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
            for (Gtk::Widget* child : container->get_children())
                if (const Gtk::Label* label = findLabel(*child))
                    return label;
        return nullptr;
    }

    // Why the node cannot be read, as its row's tooltip says it.
    std::string reason(int node) { return tooltipAt(node, nodeColumn("Knoten")); }
    static std::string reason(Gtk::TreeView& view, int row)
    {
        GtkTreeIter iter = rowIter(view, row);
        gchar* text = nullptr;
        gtk_tree_model_get(view.get_model()->gobj(), &iter, view.get_tooltip_column(), &text, -1);
        const std::string value = text ? text : "";
        g_free(text);
        return value;
    }

    // The editor of the cell being edited; null where none is.
    Gtk::Entry* editor()
    {
        for (Gtk::Widget* child : nodes().get_children())
            if (auto* entry = dynamic_cast<Gtk::Entry*>(child))
                return entry;
        return nullptr;
    }

    // Ends the edit "Knoten hinzufügen" starts, as Enter does.
    void finishEdit()
    {
        if (Gtk::Entry* entry = editor())
            pressKey(*entry, GDK_KEY_Return);
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> shown;
        for (int n = 0; n < static_cast<int>(nodes().get_model()->children().size()); ++n)
            shown.push_back(cellText(nodes(), n, 1));
        return shown;
    }

    // The plan's view column with that title.
    int planColumn(const char* title)
    {
        const std::vector<Gtk::TreeViewColumn*> columns = plan().get_columns();
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i]->get_title() == title)
                return static_cast<int>(i);
        throw std::runtime_error(std::string("no plan column ") + title);
    }

    // What varnolt-calc writes on stdout for the arguments.
    static std::string tool(const std::string& arguments)
    {
        FILE* pipe = popen(("LC_ALL=C " VARNOLT_CALC " " + arguments).c_str(), "r");
        const std::string out = readAll(fileno(pipe));
        pclose(pipe);
        return out;
    }

    // Whether the C compiler takes the source.
    static bool compiles(const std::string& source)
    {
        FILE* compiler = popen("cc -Wall -Werror -x c -c -o /dev/null -", "w");
        std::fputs(source.c_str(), compiler);
        return pclose(compiler) == 0;
    }

    MainWindow window;
};

TEST_F(NetworkWindowTest, StartsEmptySayingHowToAddANode)
{
    auto& hint = widget<Gtk::Label>(window, "label_network_hint");
    EXPECT_TRUE(hint.get_visible());
    EXPECT_NE(hint.get_text().find("Knoten hinzufügen"), std::string::npos);
    EXPECT_EQ(nodes().get_model()->children().size(), 0u);
    add();
    EXPECT_FALSE(hint.get_visible());
    nodes().get_selection()->select(nodes().get_model()->children().begin());
    widget<Gtk::Button>(window, "button_remove_node").clicked();
    pump();
    EXPECT_EQ(nodes().get_model()->children().size(), 0u);
    EXPECT_TRUE(hint.get_visible());
}

TEST_F(NetworkWindowTest, NodesAreNamedRemovedAndRenamedAsInAList)
{
    widget<Gtk::Notebook>(window, "notebook1").set_current_page(2);
    auto& remove = widget<Gtk::Button>(window, "button_remove_node");
    EXPECT_FALSE(remove.get_sensitive());
    add();
    add();
    finishEdit();
    nodes().get_selection()->unselect_all();
    pump();
    EXPECT_FALSE(remove.get_sensitive());
    // Removing the first and adding again gives the first free name.
    nodes().get_selection()->select(nodes().get_model()->children().begin());
    pump();
    EXPECT_TRUE(remove.get_sensitive());
    remove.clicked();
    pump();
    add();
    finishEdit();
    EXPECT_EQ(names(), (std::vector<std::string>{"node2", "node1"}));
    // Delete removes the selected node, F2 edits its name.
    selectRow(nodes(), 0);
    pressKey(nodes(), GDK_KEY_Delete);
    EXPECT_EQ(names(), std::vector<std::string>{"node1"});
    selectRow(nodes(), 0);
    pressKey(nodes(), GDK_KEY_F2);
    ASSERT_NE(editor(), nullptr);
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    nodes().get_cursor(path, column);
    EXPECT_EQ(column, &nodeColumn("Knoten"));
}

TEST_F(NetworkWindowTest, BerechnenPlansTheNodesAsTheCoreDoes)
{
    for (int i = 0; i < 3; ++i)
        add();
    finishEdit();
    edit(0, "Knoten", "body");
    edit(0, "Takt[Hz]", "16000000");
    edit(1, "Knoten", "sensor");
    edit(1, "Takt[Hz]", "12000000");
    edit(2, "Knoten", "gateway");
    edit(2, "Takt[Hz]", "16000000");
    edit(2, "Feste Bytes", "0x02 0x6C 0x36");
    calculate(window, "16000000", "9600", "500");
    const NetworkPlan expected = planNetwork(
        500, {{"body", 16e6, {}}, {"sensor", 12e6, {}}, {"gateway", 16e6, std::vector<std::uint32_t>{2, 0x6C, 0x36}}},
        {});
    ASSERT_EQ(plan().get_model()->children().size(), 3u);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(cellText(plan(), n, planColumn("Knoten")), expected.nodes[n].name);
        EXPECT_EQ(cellText(plan(), n, planColumn("Controller")), "canbt");
        EXPECT_EQ(cellText(plan(), n, planColumn("Prop[tq]")), std::to_string(prsOf(expected.nodes[n].row) + 1));
        EXPECT_EQ(cellText(plan(), n, planColumn("Register")), plannedRegistersText(expected.nodes[n]));
        EXPECT_EQ(cellText(plan(), n, planColumn("fest")), n == 2 ? "ja" : "nein");
    }
    EXPECT_EQ(cellText(plan(), 1, planColumn("Abtastpunkt[%]")), "75.0");
    EXPECT_EQ(summary().rfind("Abtastpunkte 0 Prozentpunkte auseinander", 0), 0u) << summary();

    // All of it as the header varnolt-calc writes for the same nodes,
    // which a compiler takes.
    Gtk::Clipboard::get()->set_text("untouched");
    activateViewMenuItem(plan(), "menuitem_network_copy_all");
    const std::string header = Gtk::Clipboard::get()->wait_for_text();
    EXPECT_EQ(header, tool("network 500 --node body=16000000 --node sensor=12000000 "
                           "--node gateway=16000000=0x02,0x6C,0x36 --format h"));
    EXPECT_NE(header.find("#define GATEWAY_CANBT2_VALUE 0x6C\n"), std::string::npos);
    EXPECT_TRUE(compiles(header + "int x = BODY_CANBT1_VALUE + SENSOR_CANBT3_VALUE;\n"));
}

// A node of each family, its controller picked in the combo cell as the
// user picks it: planned as the tool plans it, each with its own registers,
// copied as a header that compiles.
TEST_F(NetworkWindowTest, EveryFamilyIsPickedPlannedAndCopied)
{
    const struct {
        const char* name;
        const char* clock;
        const char* family;
        const char* fixed;
    } network[] = {{"own", "16000000", "canbt", ""},          {"gw", "16000000", "sja1000", "0x00 0x1C"},
                   {"sensor", "8000000", "mcp2515", ""},      {"drive", "36000000", "bxcan", ""},
                   {"logger", "20000000", "c_can", ""},       {"motor", "40000000", "flexcan", ""}};
    widget<Gtk::Notebook>(window, "notebook1").set_current_page(2);
    pump();
    std::string arguments = "network 500";
    for (int n = 0; n < 6; ++n) {
        add();
        finishEdit();
        edit(n, "Knoten", network[n].name);
        edit(n, "Takt[Hz]", network[n].clock);
        // The combo's own editor: the family's item chosen, Enter takes it.
        nodes().set_cursor(Gtk::TreePath(std::to_string(n)), nodeColumn("Controller"), true);
        pump();
        Gtk::ComboBox* combo = nullptr;
        for (Gtk::Widget* child : nodes().get_children())
            if (auto* found = dynamic_cast<Gtk::ComboBox*>(child))
                combo = found;
        ASSERT_NE(combo, nullptr);
        int item = 0;
        while (canFamilies()[item].name != std::string(network[n].family))
            ++item;
        combo->set_active(item);
        pressKey(*combo, GDK_KEY_Return);
        EXPECT_EQ(cellText(nodes(), n, 3), network[n].family);
        if (*network[n].fixed)
            edit(n, "Feste Bytes", network[n].fixed);
        arguments += std::string(" --node ") + network[n].name + "=" + network[n].clock + "@" + network[n].family
                     + (*network[n].fixed ? "=0x00,0x1C" : "");
    }
    calculate(window, "16000000", "9600", "500");
    ASSERT_EQ(plan().get_model()->children().size(), 6u) << summary();
    EXPECT_EQ(cellText(plan(), 1, planColumn("Register")), "BTR0 0x00 · BTR1 0x1C");
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(cellText(plan(), n, planColumn("Controller")), network[n].family);

    // Another family's node selected: no bytes in the displays, its
    // registers on the line, its bit drawn.
    selectRow(plan(), 3);
    EXPECT_EQ(widget<Gtk::Entry>(window, "entry10").get_text(), "");
    EXPECT_EQ(widget<Gtk::Label>(window, "label1").get_text().rfind("bxcan: BTR 0x", 0), 0u);

    Gtk::Clipboard::get()->set_text("untouched");
    activateViewMenuItem(plan(), "menuitem_network_copy_all");
    const std::string header = Gtk::Clipboard::get()->wait_for_text();
    EXPECT_EQ(header, tool(arguments + " --format h"));
    EXPECT_NE(header.find("#define GW_BTR1_VALUE 0x1C\n"), std::string::npos);
    EXPECT_NE(header.find("#define MOTOR_CTRL1_TIMING_MASK 0xFFFF0087UL\n"), std::string::npos);
    EXPECT_TRUE(compiles(header + "unsigned long ctrl1 = 0;\n"
                                  "void f(void) { ctrl1 = (ctrl1 & ~MOTOR_CTRL1_TIMING_MASK) | MOTOR_CTRL1_VALUE; }\n"
                                  "int x = OWN_CANBT1_VALUE + GW_BTR0_VALUE + SENSOR_CNF3_VALUE + LOGGER_BRPE_VALUE;\n"
                                  "unsigned long y = DRIVE_BTR_VALUE;\n"));
    selectRow(plan(), 2);
    Gtk::Clipboard::get()->set_text("untouched");
    activateViewMenuItem(plan(), "menuitem_network_copy_node");
    const std::string node = Gtk::Clipboard::get()->wait_for_text();
    EXPECT_NE(node.find("/* sensor (mcp2515): 8000000 Hz, 500 kbit/s"), std::string::npos) << node;
    EXPECT_NE(node.find("CNF1 = 0x"), std::string::npos) << node;
}

// The Netz page at a glance at the default size with "Prüfung" open: the
// plan's columns to Fehler[%] in view, five rows of the node list and of
// the plan, the first row of a new plan whole, its clocks as the node list
// writes them.
TEST_F(NetworkWindowTest, ThePlanIsInViewAtTheDefaultSize)
{
    widget<Gtk::Notebook>(window, "notebook1").set_current_page(2);
    const char* clocks[] = {"16000000", "8000000", "20000000", "36000000", "16000000", "40000000", "24000000"};
    const char* controllers[] = {"canbt", "canbt", "sja1000", "bxcan", "mcp2515", "flexcan", "c_can"};
    for (int n = 0; n < 7; ++n) {
        add();
        finishEdit();
        edit(n, "Takt[Hz]", clocks[n]);
        edit(n, "Controller", controllers[n]);
    }
    calculate(window, "16000000", "9600", "500");
    // Proven, the picture and its lines below the plan.
    auto& prove = widget<Gtk::Button>(window, "button_prove");
    prove.clicked();
    for (int i = 0; i < 100000 && !prove.get_sensitive(); ++i)
        gtk_main_iteration_do(FALSE);
    ASSERT_TRUE(widget<Gtk::Expander>(window, "expander_proof").get_expanded());
    settle();
    ASSERT_EQ(plan().get_model()->children().size(), 7u) << summary();
    EXPECT_EQ(window.get_allocation().get_width(), MainWindow::kDefaultWidth);
    // The first columns, in the window's order, and the last of them in view.
    const char* first[] = {"Knoten", "Controller", "Register", "Abtastpunkt[%]", "Toleranz[%]", "max. Buslänge[m]",
                           "Fehler[%]"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(plan().get_column(i + 1)->get_title(), first[i]);
    // In the view's own coordinates, where what is shown starts at 0.
    Gdk::Rectangle error, visible;
    plan().get_background_area(Gtk::TreePath("0"), *plan().get_column(planColumn("Fehler[%]")), error);
    plan().get_visible_rect(visible);
    EXPECT_GE(error.get_x(), 0);
    EXPECT_LE(error.get_x() + error.get_width(), visible.get_width());
    // Five rows each, and the plan's first one whole.
    for (Gtk::TreeView* view : {&nodes(), &plan()}) {
        Gdk::Rectangle row, shown;
        view->get_background_area(Gtk::TreePath("0"), *view->get_column(1), row);
        view->get_visible_rect(shown);
        EXPECT_GE(shown.get_height(), 5 * row.get_height()) << view->get_name();
    }
    Gdk::Rectangle top;
    plan().get_background_area(Gtk::TreePath("0"), *plan().get_column(1), top);
    EXPECT_GE(top.get_y(), 0);
    // A new plan, with the first scrolled away before it, opens with it whole.
    plan().scroll_to_row(Gtk::TreePath("6"));
    settle();
    calculate(window, "16000000", "9600", "250");
    settle();
    plan().get_background_area(Gtk::TreePath("0"), *plan().get_column(1), top);
    EXPECT_EQ(top.get_y(), 0);
    EXPECT_EQ(cellText(plan(), 0, planColumn("Takt[Hz]")), cellText(nodes(), 0, 2));
}

// A data rate above the nodes plans an FD network: the FD columns with
// everything the nodes are compared by in view at the default size, every
// register by name, the binding condition in the row's tooltip; the
// selected node's registers and both phases on the left, both bits drawn;
// copies as the tool writes them; the proof of FD frames; the data rate
// and the asymmetry read as typed.
TEST_F(NetworkWindowTest, AnFdNetworkIsPlannedInBothPhasesAndProven)
{
    widget<Gtk::Notebook>(window, "notebook1").set_current_page(2);
    const struct {
        const char* name;
        const char* clock;
        const char* family;
    } network[] = {{"mcu", "80000000", "m_can"}, {"spi", "40000000", "mcp2518fd"}, {"gw", "60000000", "flexcan_fd"}};
    std::string arguments = "network 500 --data-rate 2000";
    for (int n = 0; n < 3; ++n) {
        add();
        finishEdit();
        edit(n, "Knoten", network[n].name);
        edit(n, "Takt[Hz]", network[n].clock);
        edit(n, "Controller", network[n].family);
        arguments += std::string(" --node ") + network[n].name + "=" + network[n].clock + "@" + network[n].family;
    }
    auto& dataRate = widget<Gtk::Entry>(window, "entry_data_rate");
    ASSERT_TRUE(dataRate.get_mapped());
    dataRate.set_text("2000");
    calculate(window, "16000000", "9600", "500");
    ASSERT_EQ(plan().get_model()->children().size(), 3u) << summary();
    settle();
    const char* first[] = {"Knoten",    "Controller",       "Register",  "Abtastpunkt[%]", "D-Abtastpunkt[%]",
                           "Toleranz[%]", "max. Buslänge[m]", "Fehler[%]", "D-Fehler[%]",    "TDC"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(plan().get_column(i + 1)->get_title(), first[i]);
    Gdk::Rectangle tdc, visible;
    plan().get_background_area(Gtk::TreePath("0"), *plan().get_column(planColumn("TDC")), tdc);
    plan().get_visible_rect(visible);
    EXPECT_LE(tdc.get_x() + tdc.get_width(), visible.get_width());
    EXPECT_EQ(cellText(plan(), 0, planColumn("Register")), "NBTP 0x3E007E1F\nDBTP 0x00801E77\nTDCR 0x00002000");
    EXPECT_EQ(cellText(plan(), 1, planColumn("TDC")), "16");
    EXPECT_EQ(cellText(plan(), 2, planColumn("D-Abtastpunkt[%]")), "80.0");
    EXPECT_EQ(reason(plan(), 0), "Toleranz: Bedingung 2: Bit nach dem Fehlerflag");
    EXPECT_NE(summary().find("mcp2518fd: ISO CAN FD: CiCON.ISOCRCEN = 1 muss ISO wählen"), std::string::npos)
        << summary();

    selectRow(plan(), 0);
    EXPECT_EQ(widget<Gtk::Label>(window, "label1").get_text(),
              "m_can: NBTP 0x3E007E1F · DBTP 0x00801E77 · TDCR 0x00002000 · SJW 32 tq / 8 tq · TDC an, TDCO 32 "
              "Taktperioden");
    const std::string timing = widget<Gtk::Label>(window, "label_timing").get_text();
    EXPECT_NE(timing.find("\nDaten: 2000 kbit/s, Abtastpunkt 80.0 %, 40 tq\n"), std::string::npos) << timing;
    EXPECT_EQ(widget<Gtk::Label>(window, "label_sjw_quanta").get_text(), "= 32 tq");
    const std::string bits = widget<Gtk::Widget>(window, "drawing_bit").get_tooltip_text();
    EXPECT_EQ(bits.rfind("Arbitration: Bit aus 160 tq", 0), 0u) << bits;
    EXPECT_NE(bits.find("\nDaten: Bit aus 40 tq"), std::string::npos) << bits;

    Gtk::Clipboard::get()->set_text("untouched");
    activateViewMenuItem(plan(), "menuitem_network_copy_all");
    const std::string header = Gtk::Clipboard::get()->wait_for_text();
    EXPECT_EQ(header, tool(arguments + " --format h"));
    EXPECT_TRUE(compiles(header + "unsigned long nbtp = 0xFFFFFFFFUL;\n"
                                  "void f(void) { nbtp = (nbtp & ~MCU_NBTP_TIMING_MASK) | MCU_NBTP_VALUE; }\n"));
    Gtk::Clipboard::get()->set_text("untouched");
    activateViewMenuItem(plan(), "menuitem_network_copy_node");
    const std::string node = Gtk::Clipboard::get()->wait_for_text();
    EXPECT_NE(node.find("TDCR = (TDCR & ~0x"), std::string::npos) << node;
    EXPECT_NE(node.find("CCCR.NISO = 0"), std::string::npos) << node;

    // The proof sends an FD frame unless told otherwise.
    auto& frame = widget<Gtk::Entry>(window, "entry_proof_frame");
    EXPECT_EQ(frame.get_text().substr(0, 14), "123##1DEADBEEF");
    auto& prove = widget<Gtk::Button>(window, "button_prove");
    prove.clicked();
    for (int i = 0; i < 100000 && !prove.get_sensitive(); ++i)
        gtk_main_iteration_do(FALSE);
    const std::string lines = widget<Gtk::Label>(window, "label_proof").get_text();
    EXPECT_NE(lines.find("\nDatenrate hält bis "), std::string::npos) << lines;
    // Each node's margins in both phases and at its secondary sample point.
    const auto& proof = dynamic_cast<ProofView&>(widget<Gtk::Widget>(window, "drawingarea_proof")).layout();
    ASSERT_EQ(proof.rows.size(), 3u);
    EXPECT_NE(proof.rows[0].margin.text.find(" in der Datenphase; Arb. "), std::string::npos) << proof.rows[0].margin.text;
    EXPECT_NE(proof.rows[0].margin.text.find(", SSP "), std::string::npos) << proof.rows[0].margin.text;
    EXPECT_NE(tool("prove" + arguments.substr(7)).find(lines.substr(lines.rfind('\n') + 1)), std::string::npos)
        << lines;

    // Wrong inputs empty the plan, each saying why.
    auto& asymmetry = widget<Gtk::Entry>(window, "entry_asymmetry");
    asymmetry.set_text("viel");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(plan().get_model()->children().size(), 0u);
    EXPECT_EQ(summary(), "Bitasymmetrie ist keine Zahl ab 0");
    asymmetry.set_text("");
    dataRate.set_text("250");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(summary(), "Datenrate ist keine Zahl ab der CAN-Baud");
    EXPECT_TRUE(gtk_entry_get_icon_stock(dataRate.gobj(), GTK_ENTRY_ICON_SECONDARY));
    // Empty: the same nodes as a classic network, the classic frame back.
    dataRate.set_text("");
    calculate(window, "16000000", "9600", "500");
    ASSERT_EQ(plan().get_model()->children().size(), 3u) << summary();
    EXPECT_EQ(plan().get_column(5)->get_title(), "Toleranz[%]");
    EXPECT_EQ(frame.get_text(), "123#DEADBEEF01234567");
}

// Which clock a node is typed with: the clock's header names each
// family's, a node's clock and controller cells its own family's.
TEST_F(NetworkWindowTest, TheClockIsNamedForEachController)
{
    const std::string header = nodeColumn("Takt[Hz]").get_widget()->get_tooltip_text();
    for (const CanFamily& family : canFamilies())
        EXPECT_NE(header.find(familyClockNote(family)), std::string::npos) << header;
    add();
    finishEdit();
    edit(0, "Takt[Hz]", "16000000");
    edit(0, "Controller", "sja1000");
    add();
    finishEdit();
    edit(1, "Takt[Hz]", "36000000");
    edit(1, "Controller", "bxcan");
    const std::string sja1000 = "sja1000: der Oszillator am XTAL1, nicht CLKOUT; ein Zeitquantum sind 2 × "
                                "Vorteiler Perioden";
    EXPECT_EQ(tooltipAt(0, nodeColumn("Takt[Hz]")), sja1000);
    EXPECT_EQ(tooltipAt(0, nodeColumn("Controller")), sja1000);
    EXPECT_EQ(tooltipAt(1, nodeColumn("Takt[Hz]")), familyClockNote(*findCanFamily("bxcan")));
    // Elsewhere in a readable row, nothing.
    EXPECT_EQ(tooltipAt(1, nodeColumn("Knoten")), "");
}

// "Prüfen" proves the plan shown while the window goes on answering: the
// picture gets a row a node, the lines say what the tool says; a new plan
// or "Abbrechen" ends a proof under way.
TEST_F(NetworkWindowTest, ThePlanIsProvenInStepsAndCanBeCancelled)
{
    add();
    finishEdit();
    edit(0, "Knoten", "body");
    edit(0, "Takt[Hz]", "16000000");
    add();
    finishEdit();
    edit(1, "Knoten", "gw");
    edit(1, "Takt[Hz]", "16000000");
    auto& prove = widget<Gtk::Button>(window, "button_prove");
    EXPECT_FALSE(prove.get_sensitive());
    calculate(window, "16000000", "9600", "500");
    ASSERT_TRUE(prove.get_sensitive());
    auto& lines = widget<Gtk::Label>(window, "label_proof");
    auto& view = dynamic_cast<ProofView&>(widget<Gtk::Widget>(window, "drawingarea_proof"));

    widget<Gtk::Notebook>(window, "notebook1").set_current_page(2);
    auto& frame = widget<Gtk::Entry>(window, "entry_proof_frame");
    // The toolkit opens an expander over a few frames.
    widget<Gtk::Expander>(window, "expander_proof").set_expanded(true);
    for (int tick = 0; tick < 100 && !frame.get_mapped(); ++tick) {
        g_usleep(10000);
        settle();
    }
    ASSERT_TRUE(frame.get_mapped());
    prove.clicked();
    EXPECT_TRUE(widget<Gtk::Expander>(window, "expander_proof").get_expanded());
    EXPECT_FALSE(prove.get_sensitive());
    // While it runs, its progress and the button that ends it are on show.
    auto& cancel = widget<Gtk::Button>(window, "button_prove_cancel");
    EXPECT_TRUE(widget<Gtk::ProgressBar>(window, "progressbar_proof").get_mapped());
    ASSERT_TRUE(cancel.get_mapped());
    cancel.clicked();
    pump();
    EXPECT_FALSE(cancel.get_mapped());
    EXPECT_EQ(lines.get_text(), "Prüfung abgebrochen");
    EXPECT_TRUE(view.layout().rows.empty());

    // The frame the proof sends: one C would not take is refused.
    EXPECT_EQ(frame.get_text(), "123#DEADBEEF01234567");
    frame.set_text("800#00");
    prove.clicked();
    EXPECT_TRUE(prove.get_sensitive());
    EXPECT_EQ(lines.get_text(), "Rahmen: Kennung bis 0x7FF und bis zu acht Bytes erwartet, z. B. 123#DEADBEEF oder 123##1DEADBEEF");
    frame.set_text(" 7FF#0011 ");

    prove.clicked();
    for (int i = 0; i < 100000 && !prove.get_sensitive(); ++i)
        gtk_main_iteration_do(FALSE);
    ASSERT_TRUE(prove.get_sensitive());
    EXPECT_EQ(view.layout().rows.size(), 2u);
    const std::string tool = this->tool("prove 500 --node body=16000000 --node gw=16000000 --can-frame 7FF#0011");
    const std::string shown = lines.get_text();
    EXPECT_NE(tool.find(shown.substr(0, shown.find('\n'))), std::string::npos) << shown << "\n" << tool;

    // A proof under way ends with the plan it is of.
    prove.clicked();
    calculate(window, "16000000", "9600", "250");
    EXPECT_TRUE(prove.get_sensitive());
    EXPECT_TRUE(view.layout().rows.empty());
}

TEST_F(NetworkWindowTest, TheLeftPaneShowsTheSelectedRowOfThePageInFront)
{
    add();
    finishEdit();
    edit(0, "Takt[Hz]", "12000000");
    calculate(window, "16000000", "9600", "500");
    auto& hex1 = widget<Gtk::Entry>(window, "entry10");
    auto& sjw = widget<Gtk::SpinButton>(window, "spinbutton1");
    auto& lines = widget<Gtk::Label>(window, "label_timing");
    auto& notebook = widget<Gtk::Notebook>(window, "notebook1");
    // The CAN row at 16 MHz: BRP 1.
    EXPECT_EQ(hex1.get_text(), "0x02");
    const std::string canLines = lines.get_text();
    notebook.set_current_page(2);
    pump();
    EXPECT_EQ(hex1.get_text(), "");
    EXPECT_EQ(lines.get_text(), "Wählen Sie im Plan einen Knoten, um seine Register zu sehen");
    EXPECT_FALSE(sjw.get_sensitive());
    // The planned node at 12 MHz, with the SJW the plan gives it.
    selectRow(plan(), 0);
    const PlannedNode node = planNetwork(500, {{"node1", 12e6, {}}}, {}).nodes[0];
    EXPECT_EQ(hex1.get_text(), toHex(node.values[0]));
    EXPECT_EQ(sjw.get_value_as_int(), lengthFieldValue(node.row.timing.sjw));
    EXPECT_NE(lines.get_text().find("83.3 %"), std::string::npos) << lines.get_text();
    // Back on the CAN page, its row again, SJW as set there.
    notebook.set_current_page(1);
    pump();
    EXPECT_EQ(hex1.get_text(), "0x02");
    EXPECT_EQ(lines.get_text(), canLines);
    EXPECT_TRUE(sjw.get_sensitive());
    // A node edited empties the plan, and the left pane on "Netz".
    notebook.set_current_page(2);
    pump();
    selectRow(plan(), 0);
    edit(0, "Takt[Hz]", "16000000");
    EXPECT_EQ(plan().get_model()->children().size(), 0u);
    EXPECT_EQ(summary(), "Die Knoten haben sich geändert: „Berechnen“ plant neu");
    EXPECT_EQ(hex1.get_text(), "");
}

TEST_F(NetworkWindowTest, AClockStillBeingTypedIsPlannedWith)
{
    // Ended by "Berechnen", by Alt+B and by another page: each plans with
    // the clock typed last, never the one before.
    const struct {
        const char* clock;
        std::function<void()> end;
    } cases[] = {
        {"16000000", [&] { widget<Gtk::Button>(window, "button1").clicked(); }},
        {"12000000", [&] { pressKey(*editor(), GDK_KEY_b, GDK_MOD1_MASK); }},
        {"8000000",
         [&] {
             widget<Gtk::Notebook>(window, "notebook1").set_current_page(0);
             pump();
             widget<Gtk::Notebook>(window, "notebook1").set_current_page(2);
             widget<Gtk::Button>(window, "button1").clicked();
         }},
    };
    widget<Gtk::Notebook>(window, "notebook1").set_current_page(2);
    widget<Gtk::Entry>(window, "entry_fcpu").set_text("16000000");
    widget<Gtk::Entry>(window, "entry_can").set_text("500");
    add();  // starts editing the new node's clock
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        if (!editor())
            nodes().set_cursor(Gtk::TreePath("0"), nodeColumn("Takt[Hz]"), true);
        pump();
        ASSERT_NE(editor(), nullptr);
        EXPECT_EQ(editor()->get_max_length(), 64) << "no longer than a number needs";
        editor()->set_text(c.clock);
        c.end();
        pump();
        EXPECT_EQ(editor(), nullptr);
        ASSERT_EQ(plan().get_model()->children().size(), 1u) << summary();
        EXPECT_EQ(cellText(plan(), 0, planColumn("Takt[Hz]")), c.clock);
    }
    // Escape alone throws the typed text away.
    nodes().set_cursor(Gtk::TreePath("0"), nodeColumn("Takt[Hz]"), true);
    pump();
    ASSERT_NE(editor(), nullptr);
    editor()->set_text("1");
    pressKey(*editor(), GDK_KEY_Escape);
    widget<Gtk::Button>(window, "button1").clicked();
    pump();
    EXPECT_EQ(cellText(plan(), 0, planColumn("Takt[Hz]")), "8000000");
}

TEST_F(NetworkWindowTest, UnreadableNodesAreMarkedWithTheReason)
{
    add();
    add();
    finishEdit();
    edit(0, "Knoten", "body");
    edit(0, "Takt[Hz]", "16 MHz");
    edit(1, "Knoten", "body");
    edit(1, "Takt[Hz]", "12000000");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(warningIcon(0), "gtk-dialog-warning");
    EXPECT_EQ(reason(0), "Takt ist keine Zahl ab 1 Hz");
    EXPECT_EQ(reason(1), "Der Name ist doppelt");
    EXPECT_EQ(plan().get_model()->children().size(), 0u);
    EXPECT_EQ(summary(), "Nicht jeder Knoten ist lesbar: siehe die Warnzeichen");
    // Editing the cell takes the mark away; bytes the controller refuses
    // or that run at another rate end the plan with the reason.
    edit(0, "Takt[Hz]", "16000000");
    EXPECT_EQ(warningIcon(0), "");
    edit(1, "Knoten", "sensor");
    edit(1, "Feste Bytes", "0x02 0x4E 0x18");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(summary(), "Knoten sensor: Fehler: SJW länger als PHS2");
    edit(1, "Feste Bytes", "0x06 0x2E 0x18");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(summary(), "Knoten sensor: feste Bytes ergeben 187.5 kbit/s, nicht 500 kbit/s");
    edit(1, "Feste Bytes", "0x02 0x4E");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(reason(1), "Drei Bytes von 0 bis 255 erwartet, z. B. 0x02 0x28 0x1E");
    // A byte C reads in octal is not read either way.
    edit(1, "Feste Bytes", "02 046 024");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(reason(1), "046: in C oktal 38; gemeint 0x2E oder 46?");
    edit(1, "Takt[Hz]", "-12000000");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(reason(1), "Takt ist keine Zahl ab 1 Hz");
}

} // namespace

namespace {

// The plan's warnings come before its figures, the first five in view and
// the rest in the lines' tooltip; each node a warning concerns is marked.
TEST_F(NetworkWindowTest, WarningsComeFirstAndMarkTheirNodes)
{
    // Four nodes on fixed bytes of ±0.49 % whose phase 2 is longer than
    // phase 1, and a free one, all at ±1 %: each fixed node misses its own
    // tolerance and is advised against; the free node, exact on the rate,
    // is no cause and carries no mark.
    for (int i = 0; i < 5; ++i)
        add();
    finishEdit();
    for (int n = 0; n < 5; ++n) {
        edit(n, "Knoten", ("n" + std::to_string(n)).c_str());
        edit(n, "Takt[Hz]", "16000000");
        if (n > 0)
            edit(n, "Feste Bytes", "0x02 0x2E 0x42");
    }
    widget<Gtk::Entry>(window, "entry_clock_accuracy").set_text("1");
    calculate(window, "16000000", "9600", "500");
    ASSERT_EQ(plan().get_model()->children().size(), 5u) << summary();
    const NetworkPlan expected =
        planNetwork(500,
                    {{"n0", 16e6, {}}, {"n1", 16e6, std::vector<std::uint32_t>{2, 0x2E, 0x42}},
                     {"n2", 16e6, std::vector<std::uint32_t>{2, 0x2E, 0x42}}, {"n3", 16e6, std::vector<std::uint32_t>{2, 0x2E, 0x42}},
                     {"n4", 16e6, std::vector<std::uint32_t>{2, 0x2E, 0x42}}},
                    BusInputs{std::nullopt, 150, 1.0, std::nullopt});
    ASSERT_EQ(expected.warnings.size(), 8u);
    std::string first, all;
    for (std::size_t i = 0; i < expected.warnings.size(); ++i) {
        const std::string text = networkWarningText(expected.warnings[i], expected);
        if (i < NetworkPage::kWarningsShown)
            first += text + "\n";
        all += (all.empty() ? "" : "\n") + text;
    }
    EXPECT_EQ(summary().rfind(first + "und 3 weitere\nAbtastpunkte ", 0), 0u) << summary();
    EXPECT_EQ(widget<Gtk::Label>(window, "label_network").get_tooltip_text(), all);
    // All of them in view at the default size: the lines' scroller shows
    // them without scrolling.
    widget<Gtk::Notebook>(window, "notebook1").set_current_page(2);
    settle();
    auto& lines = widget<Gtk::Label>(window, "label_network");
    EXPECT_LE(lines.get_allocation().get_height(),
              widget<Gtk::ScrolledWindow>(window, "scrolled_network_summary").get_allocation().get_height());
    // The lines wrap at the page's width and widen nothing.
    EXPECT_EQ(window.get_allocation().get_width(), MainWindow::kDefaultWidth);
    EXPECT_EQ(warningIcon(plan(), 0), "");
    for (int n = 1; n < 5; ++n) {
        EXPECT_EQ(warningIcon(plan(), n), "gtk-dialog-warning") << n;
        EXPECT_NE(reason(plan(), n).find("n" + std::to_string(n) + " (feste Register): Toleranz ±0.49 % deckt ±1 % "
                                         "Taktgenauigkeit nicht"),
                  std::string::npos)
            << reason(plan(), n);
    }
    // A plan without warnings marks no node and has no tooltip.
    widget<Gtk::Entry>(window, "entry_clock_accuracy").set_text("");
    for (int n = 1; n < 5; ++n)
        edit(n, "Feste Bytes", "");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(summary().rfind("Abtastpunkte 0 Prozentpunkte auseinander", 0), 0u) << summary();
    EXPECT_FALSE(widget<Gtk::Label>(window, "label_network").get_has_tooltip());
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(warningIcon(plan(), n), "") << n;
        EXPECT_EQ(reason(plan(), n), "") << n;
    }
}

} // namespace

namespace {

// A column that grew for a long text shrinks back when the text goes: in
// the node list and in the plan.
TEST_F(NetworkWindowTest, ColumnsShrinkBackWhenTheirTextDoes)
{
    widget<Gtk::Notebook>(window, "notebook1").set_current_page(2);
    add();
    finishEdit();
    edit(0, "Takt[Hz]", "16000000");
    settle();
    const int narrow = nodeColumn("Knoten").get_width();
    const std::string longName(40, 'n');
    edit(0, "Knoten", longName.c_str());
    calculate(window, "16000000", "9600", "500");
    settle();
    EXPECT_GT(nodeColumn("Knoten").get_width(), narrow + 100);
    const int widePlan = plan().get_column(planColumn("Knoten"))->get_width();
    edit(0, "Knoten", "a");
    calculate(window, "16000000", "9600", "500");
    settle();
    EXPECT_LE(nodeColumn("Knoten").get_width(), narrow);
    EXPECT_LT(plan().get_column(planColumn("Knoten"))->get_width(), widePlan - 100);
}

} // namespace
