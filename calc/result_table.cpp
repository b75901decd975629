#include "result_table.h"

#include <gtk/gtk.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>

#include <algorithm>
#include <string>
#include <vector>

void addResultColumns(Gtk::TreeView& view, const Gtk::TreeModel::ColumnRecord& modelColumns,
                      std::initializer_list<const char*> titles,
                      const sigc::slot<void, Gtk::TreeViewColumn*>& onClicked)
{
    std::vector<std::pair<Gtk::TreeViewColumn*, Gtk::CellRendererText*>> columns;
    int modelColumn = 0;
    for (const char* title : titles) {
        auto* column = Gtk::manage(new Gtk::TreeViewColumn(title));
        column->set_sort_column(modelColumn++);
        column->set_clickable(true);
        column->signal_clicked().connect(sigc::bind(onClicked, column));
        column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        auto* renderer = Gtk::manage(new Gtk::CellRendererText);
        column->pack_start(*renderer, true);
        columns.emplace_back(column, renderer);
    }
    for (const auto& [column, renderer] : columns)
        view.append_column(*column);
    // The toolkit turns the numbers into text itself: integers plainly,
    // doubles with six decimals in the locale's notation.
    modelColumn = 0;
    for (const auto& [column, renderer] : columns)
        column->add_attribute(*renderer, "text", modelColumn++);
    view.set_fixed_height_mode(true);
    view.set_model(newResultStore(modelColumns));
    fitResultColumns(view, {}, false);
}

Glib::RefPtr<Gtk::ListStore> newResultStore(const Gtk::TreeModel::ColumnRecord& modelColumns)
{
    std::vector<GType> types(modelColumns.types(), modelColumns.types() + modelColumns.size());
    return Glib::wrap(gtk_list_store_newv(types.size(), types.data()));
}

Glib::RefPtr<Gtk::TreeModelSort> newSortAdapter(const Glib::RefPtr<Gtk::ListStore>& store)
{
    GtkTreeModel* adapter = gtk_tree_model_sort_new_with_model(GTK_TREE_MODEL(store->gobj()));
    return Glib::wrap(GTK_TREE_MODEL_SORT(adapter));
}

namespace {

// The header's width with the sort arrow shown, whether or not it is now.
int headerWidth(Gtk::TreeViewColumn& column)
{
    const bool indicator = column.get_sort_indicator();
    column.set_sort_indicator(true);
    GtkRequisition request{};
    gtk_widget_size_request(column.gobj()->button, &request);
    column.set_sort_indicator(indicator);
    return request.width;
}

int textWidth(Gtk::TreeView& view, Gtk::CellRenderer& renderer, const std::string& text)
{
    renderer.set_property("text", Glib::ustring(text));
    int x = 0, y = 0, width = 0, height = 0;
    renderer.get_size(view, x, y, width, height);
    return width;
}

// Digits may differ in width: measure every text with its digits replaced
// by the widest one.
char widestDigit(Gtk::TreeView& view, Gtk::CellRenderer& renderer)
{
    char widest = '0';
    int widestWidth = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const int width = textWidth(view, renderer, std::string(8, digit));
        if (width > widestWidth) {
            widest = digit;
            widestWidth = width;
        }
    }
    return widest;
}

} // namespace

void fitResultColumns(Gtk::TreeView& view, const std::vector<ColumnExtent>& extents,
                      bool boldRows)
{
    int focusLineWidth = 0, horizontalSeparator = 0;
    gtk_widget_style_get(GTK_WIDGET(view.gobj()), "focus-line-width", &focusLineWidth,
                         "horizontal-separator", &horizontalSeparator, nullptr);
    const std::vector<Gtk::TreeViewColumn*> columns = view.get_columns();
    char digit = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Gtk::CellRenderer& renderer = *columns[i]->get_first_cell_renderer();
        // Bold text is the wider; the row data sets the weight of each cell.
        if (boldRows)
            renderer.set_property("weight", int(PANGO_WEIGHT_BOLD));
        int width = headerWidth(*columns[i]);
        const std::vector<std::string> texts =
            i < extents.size() ? extents[i].widestCandidates() : std::vector<std::string>{};
        for (std::string text : texts) {
            if (!digit)
                digit = widestDigit(view, renderer);
            for (char& c : text)
                if (c >= '0' && c <= '9')
                    c = digit;
            // As the toolkit sizes a cell: the renderer's size, a focus
            // line on either side and the view's column separator.
            width = std::max(width, textWidth(view, renderer, text) + 2 * focusLineWidth
                                        + horizontalSeparator);
        }
        if (columns[i]->get_fixed_width() != width)  // a new width relayouts the view
            columns[i]->set_fixed_width(width);
    }
}

void scrollToTop(Gtk::TreeView& view, std::ptrdiff_t row)
{
    // Until the view is laid out the toolkit keeps the request and scrolls
    // when it first validates the rows.
    if (row < 0)
        return;
    Gtk::TreeModel::Path path;
    path.push_back(static_cast<int>(row));
    view.scroll_to_row(path, 0.0);
}

std::string shownRowText(Gtk::TreeView& view, const Gtk::TreeModel::iterator& row)
{
    std::string text;
    bool first = true;
    for (Gtk::TreeViewColumn* column : view.get_columns()) {
        column->cell_set_cell_data(view.get_model(), row, false, false);
        Glib::ustring cell;
        column->get_first_cell_renderer()->get_property("text", cell);
        if (!first)
            text += '\t';
        first = false;
        text += cell.raw();
    }
    return text;
}

void sortByHeader(Gtk::TreeViewColumn& column, int& sortColumn, Gtk::SortType& sortOrder,
                  const Glib::RefPtr<Gtk::TreeModelSort>& adapter)
{
    if (!adapter)
        return;
    const int clicked = column.get_sort_column_id();
    if (clicked == sortColumn) {
        sortOrder = sortOrder == Gtk::SORT_ASCENDING ? Gtk::SORT_DESCENDING : Gtk::SORT_ASCENDING;
        column.set_sort_order(sortOrder);
    } else {
        sortColumn = clicked;
        sortOrder = Gtk::SORT_ASCENDING;
    }
    column.set_sort_indicator(true);
    adapter->set_sort_column(sortColumn, sortOrder);
    adapter->sort_column_changed();
}
