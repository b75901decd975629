// The "Netz" page: its node list edited in place, the plan "Berechnen"
// makes, its copies as C.

#include "app/main_window.h"
#include "calc/can_network.h"
#include "calc/c_text.h"
#include "calc/text_format.h"
#include "gui_support.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>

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

    // Types the text into the node's cell as an edit in place ends:
    // column 1 the name, 2 the clock, 3 the fixed bytes.
    void edit(int node, int column, const char* text)
    {
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(nodes().get_column(column)->gobj()));
        g_signal_emit_by_name(cells->data, "edited", std::to_string(node).c_str(), text);
        g_list_free(cells);
        pump();
    }

    // A cell of the node list as the model holds it (0 icon ... 4 tooltip).
    std::string nodeCell(int node, int column)
    {
        GtkTreeIter iter;
        gtk_tree_model_iter_nth_child(nodes().get_model()->gobj(), &iter, nullptr, node);
        gchar* text = nullptr;
        gtk_tree_model_get(nodes().get_model()->gobj(), &iter, column, &text, -1);
        const std::string value = text ? text : "";
        g_free(text);
        return value;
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

TEST_F(NetworkWindowTest, BerechnenPlansTheNodesAsTheCoreDoes)
{
    for (int i = 0; i < 3; ++i)
        add();
    edit(0, 1, "body");
    edit(0, 2, "16000000");
    edit(1, 1, "sensor");
    edit(1, 2, "12000000");
    edit(2, 1, "gateway");
    edit(2, 2, "16000000");
    edit(2, 3, "0x02 0x6C 0x36");
    calculate(window, "16000000", "9600", "500");
    const NetworkPlan expected = planNetwork(
        500, {{"body", 16e6, {}}, {"sensor", 12e6, {}}, {"gateway", 16e6, std::array<int, 3>{2, 0x6C, 0x36}}},
        {});
    ASSERT_EQ(plan().get_model()->children().size(), 3u);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(cellText(plan(), n, 0), expected.nodes[n].name);
        EXPECT_EQ(cellText(plan(), n, 3), std::to_string(expected.nodes[n].row.prs));
        EXPECT_EQ(cellText(plan(), n, 15), toHex(expected.nodes[n].registers.canbt3));
    }
    EXPECT_EQ(summary().rfind("Abtastpunkte 0 Prozentpunkte auseinander", 0), 0u) << summary();

    // Every node as C, a block each behind a comment that names it.
    Gtk::Clipboard::get()->set_text("untouched");
    GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(plan().gobj()));
    ASSERT_NE(menus, nullptr);
    Gtk::Widget* copyAll = findByName(*Glib::wrap(GTK_WIDGET(menus->data)), "menuitem_network_copy_all");
    ASSERT_NE(copyAll, nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(copyAll->gobj()));
    pump();
    std::string expectedC;
    for (const PlannedNode& node : expected.nodes)
        expectedC += (expectedC.empty() ? "" : "\n") + plannedNodeAsC(node, {});
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), expectedC);
    EXPECT_EQ(expectedC.rfind("/* body: 16000000 Hz", 0), 0u);
}

TEST_F(NetworkWindowTest, UnreadableNodesAreMarkedWithTheReason)
{
    add();
    add();
    edit(0, 1, "body");
    edit(0, 2, "16 MHz");
    edit(1, 1, "body");
    edit(1, 2, "12000000");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(nodeCell(0, 3), "gtk-dialog-warning");
    EXPECT_EQ(nodeCell(0, 4), "Takt ist keine Zahl");
    EXPECT_EQ(nodeCell(1, 4), "Der Name ist doppelt");
    EXPECT_EQ(plan().get_model()->children().size(), 0u);
    EXPECT_EQ(summary(), "Nicht jeder Knoten ist lesbar: siehe die Warnzeichen");
    // Editing the cell takes the mark away; bytes the controller refuses
    // end the plan with the reason.
    edit(0, 2, "16000000");
    EXPECT_EQ(nodeCell(0, 3), "");
    edit(1, 1, "sensor");
    edit(1, 3, "0x02 0x4E 0x18");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(summary(), "Knoten sensor: Fehler: SJW länger als PHS2");
    edit(1, 3, "0x02 0x4E");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(nodeCell(1, 4), "Drei Bytes erwartet, z. B. 0x02 0x28 0x1E");
}

} // namespace
