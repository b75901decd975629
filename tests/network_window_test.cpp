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

    GtkTreeIter nodeIter(int node)
    {
        GtkTreeIter iter;
        gtk_tree_model_iter_nth_child(nodes().get_model()->gobj(), &iter, nullptr, node);
        return iter;
    }

    // The stock icon the node's row shows in the untitled first column.
    std::string warningIcon(int node)
    {
        GtkTreeViewColumn* column = nodeColumn("").gobj();
        GtkTreeIter iter = nodeIter(node);
        gtk_tree_view_column_cell_set_cell_data(column, nodes().get_model()->gobj(), &iter, FALSE, FALSE);
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
        gchar* stock = nullptr;
        g_object_get(cells->data, "stock-id", &stock, nullptr);
        g_list_free(cells);
        const std::string value = stock ? stock : "";
        g_free(stock);
        return value;
    }

    // The node's row tooltip, from the column the view takes it from.
    std::string reason(int node)
    {
        GtkTreeIter iter = nodeIter(node);
        gchar* text = nullptr;
        gtk_tree_model_get(nodes().get_model()->gobj(), &iter, nodes().get_tooltip_column(), &text, -1);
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
    edit(0, "Knoten", "body");
    edit(0, "Takt[Hz]", "16000000");
    edit(1, "Knoten", "sensor");
    edit(1, "Takt[Hz]", "12000000");
    edit(2, "Knoten", "gateway");
    edit(2, "Takt[Hz]", "16000000");
    edit(2, "Feste Bytes", "0x02 0x6C 0x36");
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
    edit(0, "Knoten", "body");
    edit(0, "Takt[Hz]", "16 MHz");
    edit(1, "Knoten", "body");
    edit(1, "Takt[Hz]", "12000000");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(warningIcon(0), "gtk-dialog-warning");
    EXPECT_EQ(reason(0), "Takt ist keine Zahl");
    EXPECT_EQ(reason(1), "Der Name ist doppelt");
    EXPECT_EQ(plan().get_model()->children().size(), 0u);
    EXPECT_EQ(summary(), "Nicht jeder Knoten ist lesbar: siehe die Warnzeichen");
    // Editing the cell takes the mark away; bytes the controller refuses
    // end the plan with the reason.
    edit(0, "Takt[Hz]", "16000000");
    EXPECT_EQ(warningIcon(0), "");
    edit(1, "Knoten", "sensor");
    edit(1, "Feste Bytes", "0x02 0x4E 0x18");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(summary(), "Knoten sensor: Fehler: SJW länger als PHS2");
    edit(1, "Feste Bytes", "0x02 0x4E");
    calculate(window, "16000000", "9600", "500");
    EXPECT_EQ(reason(1), "Drei Bytes erwartet, z. B. 0x02 0x28 0x1E");
}

} // namespace
