// The result tables are filled in the order the view shows first and laid
// out with fixed column widths. These tests hold them against what the
// toolkit itself makes of the same rows: its own sort of a store filled in
// loop order, and the widths it finds by measuring every row.

#include "app/main_window.h"
#include "app/tables.h"
#include "calc/can_bus.h"
#include "calc/can_recommend.h"
#include "calc/can_search.h"
#include "calc/result_order.h"
#include "calc/search_tables.h"
#include "calc/uart_search.h"
#include "gui_support.h"

#include "scoped_locale.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treemodelsort.h>

#include <clocale>

namespace {

struct Inputs {
    const char *fcpu, *uart, *can;
};

const Inputs kInputs[] = {
    {"16000000", "9600", "500"},
    {"16000000", "300", "125"},
    {"-16000000", "-9600", "-500"},
    {"8000000", "115200", "1000"},
};

// The rows as the toolkit orders them: appended in loop order to a store
// that sorts itself by the error column. The rows that suit are drawn
// sensitive, the chosen one bold.
std::vector<Row> toolkitOrder(const std::vector<UartCandidate>& rows, double fcpu, double uart)
{
    const SearchTable<UartCandidate> table = uartTable(fcpu, uart);
    std::vector<std::ptrdiff_t> at(kUartBtrCount * kUartBrrCount, -1);
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        at[table.rows[i].btr * kUartBrrCount + table.rows[i].brr] = static_cast<std::ptrdiff_t>(i);
    const auto marked = [&](const UartCandidate& r) {
        const std::ptrdiff_t i = at.at(r.btr * kUartBrrCount + r.brr);
        if (i < 0)
            throw std::runtime_error("a row the table lacks");
        return std::pair{table.rows[i], i == table.opening};
    };
    GtkListStore* store = gtk_list_store_new(7, G_TYPE_INT, G_TYPE_INT, G_TYPE_DOUBLE, G_TYPE_DOUBLE,
                                             G_TYPE_DOUBLE, G_TYPE_BOOLEAN, G_TYPE_INT);
    for (const auto& r : rows) {
        const auto [row, chosen] = marked(r);
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, r.btr, 1, r.brr, 2, r.baud, 3,
                                          r.error, 4, row.tolerance, 5, row.suits, 6,
                                          chosen ? 700 : 400, -1);
    }
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 3, GTK_SORT_ASCENDING);
    Gtk::TreeView view(Glib::wrap(GTK_TREE_MODEL(store)));
    return shownRows(view);
}

// The recommended setting is bold: 700 in the weight column, else 400.
std::vector<Row> toolkitOrder(const std::vector<CanCandidate>& rows, double fcpu, double can)
{
    std::vector<CanCandidate> shown = rows;
    orderByError(shown);
    const std::ptrdiff_t recommended = recommendedCanRow(shown, can);
    GtkListStore* store = gtk_list_store_new(10, G_TYPE_INT, G_TYPE_INT, G_TYPE_INT, G_TYPE_INT,
                                             G_TYPE_DOUBLE, G_TYPE_DOUBLE, G_TYPE_DOUBLE,
                                             G_TYPE_DOUBLE, G_TYPE_BOOLEAN, G_TYPE_INT);
    for (const auto& r : rows) {
        const bool bold = recommended >= 0 && shown[recommended].brp == r.brp
                          && shown[recommended].prs == r.prs && shown[recommended].phs1 == r.phs1
                          && shown[recommended].phs2 == r.phs2;
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, r.brp, 1, r.prs, 2, r.phs1, 3,
                                          r.phs2, 4, r.baud, 5, r.error, 6, r.samplePoint, 7,
                                          canMaxBusLength(r, fcpu, kDefaultNodeDelayNs), 8,
                                          r.prs < 8 && r.phs1 < 8 && r.phs2 < 8, 9,
                                          bold ? 700 : 400, -1);
    }
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 5, GTK_SORT_ASCENDING);
    Gtk::TreeView view(Glib::wrap(GTK_TREE_MODEL(store)));
    return shownRows(view);
}

TEST(TableLayout, FreshTablesShowTheToolkitsErrorOrder)
{
    MainWindow window;
    for (const Inputs& in : kInputs) {
        calculate(window, in.fcpu, in.uart, in.can);
        const double fcpu = std::atof(in.fcpu);
        EXPECT_EQ(shownRows(widget<Gtk::TreeView>(window, "treeview1")),
                  toolkitOrder(searchUart(fcpu, std::atof(in.uart)), fcpu, std::atof(in.uart)))
            << in.fcpu << " / " << in.uart;
        EXPECT_EQ(shownRows(widget<Gtk::TreeView>(window, "treeview2")),
                  toolkitOrder(searchCan(fcpu, std::atof(in.can)), fcpu, std::atof(in.can)))
            << in.fcpu << " / " << in.can;
    }
}

// The widths the toolkit gives the columns of an auto-sized view after
// measuring every row of the model, headers with their sort arrows shown.
std::vector<int> measuredWidths(const Glib::RefPtr<Gtk::TreeModel>& model,
                                const std::vector<Gtk::TreeViewColumn*>& like, int weightColumn)
{
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    Gtk::TreeView view(model);
    for (Gtk::TreeViewColumn* original : like) {
        auto* column = Gtk::manage(new Gtk::TreeViewColumn(original->get_title()));
        auto* renderer = Gtk::manage(new Gtk::CellRendererText);
        column->pack_start(*renderer, true);
        view.append_column(*column);
        column->add_attribute(*renderer, "text", view.get_columns().size() - 1);
        if (weightColumn >= 0)
            column->add_attribute(*renderer, "weight", weightColumn);
        column->set_sort_indicator(true);
    }
    scroller.add(view);
    window.add(scroller);
    window.set_default_size(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
    window.show_all();
    pump();
    std::vector<int> widths;
    for (Gtk::TreeViewColumn* column : view.get_columns())
        widths.push_back(std::max(column->gobj()->requested_width, column->gobj()->button_request));
    return widths;
}

// The model column with that key; -1 for none.
template <class Row>
int keyColumn(const std::vector<ResultColumn<Row>>& columns, const std::string& key)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].key == key)
            return static_cast<int>(i);
    return -1;
}

class ColumnWidthTest : public InLocale<testing::TestWithParam<const char*>, FromParam> {
protected:
};

TEST_P(ColumnWidthTest, EveryTextAndTitleFits)
{
    MainWindow window;
    for (const Inputs& in : kInputs) {
        calculate(window, in.fcpu, in.uart, in.can);
        for (const char* name : {"treeview1", "treeview2"}) {
            auto& view = widget<Gtk::TreeView>(window, name);
            const std::vector<Gtk::TreeViewColumn*> columns = view.get_columns();
            // The weight's model column, found by its key.
            const int weightColumn = std::string(name) == "treeview1"
                                         ? keyColumn(uartTableColumns(), "weight")
                                         : keyColumn(canTableColumns({}), "weight");
            ASSERT_GE(weightColumn, 0);
            const std::vector<int> needed = measuredWidths(view.get_model(), columns, weightColumn);
            for (std::size_t i = 0; i < columns.size(); ++i)
                EXPECT_GE(columns[i]->get_fixed_width(), needed[i])
                    << name << " column " << columns[i]->get_title() << " for " << in.fcpu
                    << " / " << in.uart << " / " << in.can;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ColumnWidthTest, testing::Values("C", "de_DE.UTF-8"));

} // namespace
