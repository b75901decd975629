// The result tables are filled in the order the view shows first and laid
// out with fixed column widths. These tests hold them against what the
// toolkit itself makes of the same rows: its own sort of a store filled in
// loop order, and the widths it finds by measuring every row.

#include "app/main_window.h"
#include "app/tables.h"
#include "calc/can/bus.h"
#include "calc/can/choice.h"
#include "calc/can/search.h"
#include "calc/can/table.h"
#include "calc/core/result_order.h"
#include "calc/uart/search.h"
#include "calc/uart/table.h"
#include "gui_support.h"

#include "scoped_locale.h"

#include "own_rows.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treemodelsort.h>

#include <clocale>
#include <set>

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
// sensitive, the chosen one bold; the tolerance is held as shown, rounded
// down to its six decimals.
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
                                          r.error, 4, row.shownTolerance, 5, row.suits, 6,
                                          chosen ? 700 : 400, -1);
    }
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), 3, GTK_SORT_ASCENDING);
    Gtk::TreeView view(Glib::wrap(GTK_TREE_MODEL(store)));
    return shownRows(view);
}

// The recommended setting is bold: 700 in the weight column, else 400;
// the reach is held as shown, rounded down to 0.1 m.
std::vector<Row> toolkitOrder(const std::vector<CanRow>& rows, double fcpu, double can)
{
    std::vector<CanRow> shown = rows;
    orderByError(shown);
    const std::ptrdiff_t recommended = recommendedCanRow(shown, can);
    GtkListStore* store = gtk_list_store_new(10, G_TYPE_INT, G_TYPE_INT, G_TYPE_INT, G_TYPE_INT,
                                             G_TYPE_DOUBLE, G_TYPE_DOUBLE, G_TYPE_DOUBLE,
                                             G_TYPE_DOUBLE, G_TYPE_BOOLEAN, G_TYPE_INT);
    for (const auto& r : rows) {
        const bool bold = recommended >= 0 && brpOf(shown[recommended]) == brpOf(r)
                          && prsOf(shown[recommended]) == prsOf(r) && phs1Of(shown[recommended]) == phs1Of(r)
                          && phs2Of(shown[recommended]) == phs2Of(r);
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, brpOf(r), 1, prsOf(r), 2, phs1Of(r), 3,
                                          phs2Of(r), 4, r.rate, 5, r.error, 6, r.samplePoint, 7,
                                          shownCanReach(r.timing, fcpu, kDefaultNodeDelayNs), 8,
                                          prsOf(r) < 8 && phs1Of(r) < 8 && phs2Of(r) < 8, 9,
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
                  toolkitOrder(searchCan(ownCanFamily(), fcpu, std::atof(in.can)), fcpu, std::atof(in.can)))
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

// Whether the widget's font draws the ten digits in one width, in the
// normal and the bold weight: then texts that differ only in their digits
// are drawn as wide.
bool digitsShareAWidth(Gtk::Widget& widget)
{
    for (Pango::Weight weight : {Pango::WEIGHT_NORMAL, Pango::WEIGHT_BOLD}) {
        Glib::RefPtr<Pango::Layout> layout = widget.create_pango_layout("");
        Pango::FontDescription font = widget.get_style()->get_font();
        font.set_weight(weight);
        layout->set_font_description(font);
        std::set<int> widths;
        for (char digit = '0'; digit <= '9'; ++digit) {
            layout->set_text(std::string(1, digit));
            int width = 0, height = 0;
            layout->get_pixel_size(width, height);
            widths.insert(width);
        }
        if (widths.size() != 1)
            return false;
    }
    return true;
}

// A store with one row of the model for each look of its rows: the texts
// the toolkit shows in the first shown columns, every digit as 0, and the
// weight. Where digits share a width, every row of the model is drawn as
// wide as one of these, so the toolkit's measure of them is its measure of
// all 262,144.
Glib::RefPtr<Gtk::TreeModel> rowsOfEveryLook(const Glib::RefPtr<Gtk::TreeModel>& model, int shown,
                                             int weightColumn)
{
    const int count = model->get_n_columns();
    std::vector<GType> types;
    for (int c = 0; c < count; ++c)
        types.push_back(model->get_column_type(c));
    GtkListStore* store = gtk_list_store_newv(count, types.data());
    std::set<std::string> seen;
    const auto valueOf = [&](const Gtk::TreeModel::iterator& row, int c) {
        GValue value = G_VALUE_INIT;
        gtk_tree_model_get_value(model->gobj(), const_cast<GtkTreeIter*>(row->gobj()), c, &value);
        return value;
    };
    for (Gtk::TreeModel::iterator row = model->children().begin(); row; ++row) {
        std::string look;
        for (int c = 0; c < shown; ++c) {
            GValue value = valueOf(row, c);
            GValue text = G_VALUE_INIT;
            g_value_init(&text, G_TYPE_STRING);
            g_value_transform(&value, &text);
            for (const char* at = g_value_get_string(&text); at && *at; ++at)
                look += *at >= '1' && *at <= '9' ? '0' : *at;
            look += '\t';
            g_value_unset(&text);
            g_value_unset(&value);
        }
        GValue weight = valueOf(row, weightColumn);
        look += std::to_string(g_value_get_int(&weight));
        g_value_unset(&weight);
        if (!seen.insert(look).second)
            continue;
        GtkTreeIter added;
        gtk_list_store_append(store, &added);
        for (int c = 0; c < count; ++c) {
            GValue value = valueOf(row, c);
            gtk_list_store_set_value(store, &added, c, &value);
            g_value_unset(&value);
        }
    }
    return Glib::wrap(GTK_TREE_MODEL(store));
}

class ColumnWidthTest : public InLocale<testing::TestWithParam<const char*>, FromParam> {
protected:
};

TEST_P(ColumnWidthTest, EveryTextAndTitleFits)
{
    MainWindow window;
    ASSERT_TRUE(digitsShareAWidth(widget<Gtk::TreeView>(window, "treeview1")))
        << "the measure below takes one row for texts alike but for their digits";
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
            const std::vector<int> needed = measuredWidths(
                rowsOfEveryLook(view.get_model(), columns.size(), weightColumn), columns, weightColumn);
            for (std::size_t i = 0; i < columns.size(); ++i)
                EXPECT_GE(columns[i]->get_fixed_width(), needed[i])
                    << name << " column " << columns[i]->get_title() << " for " << in.fcpu
                    << " / " << in.uart << " / " << in.can;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ColumnWidthTest, testing::Values("C", "de_DE.UTF-8"));

} // namespace
