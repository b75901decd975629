#include "result_table.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>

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
    view.set_model(Gtk::ListStore::create(modelColumns));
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
