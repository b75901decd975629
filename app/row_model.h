#pragma once

#include <gtk/gtk.h>
#include <gtkmm/treemodel.h>

#include <cstddef>
#include <memory>
#include <vector>

// A list model of the program's own over a search's rows, as the core
// returns them: no copy of the rows into the toolkit. It implements
// GtkTreeModel (a list; an iter carries the row's index among the rows and
// the model's stamp, which no other model shares) and GtkTreeSortable,
// whose sort orders a permutation of the rows and tells the view once. It
// is as strict as the toolkit's list store: an iter of another model, or
// the default sort, which it does not have, is refused with a critical.

// The rows a model shows: how many, and the value of each cell.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual std::size_t size() const = 0;
    virtual double value(std::size_t row, int column) const = 0;
};

// A new model, shown in the source's order, unsorted; its columns have the
// given types (G_TYPE_INT, G_TYPE_DOUBLE or G_TYPE_BOOLEAN). Setting a sort
// column sorts at once, stably: rows of equal value keep the order they
// are shown in.
Glib::RefPtr<Gtk::TreeModel> newRowModel(std::unique_ptr<RowSource> rows,
                                         std::vector<GType> types);

// The rows the model shows.
const RowSource& rowModelSource(GtkTreeModel* model);

// The index among the rows of the row an iter of the model points to.
std::ptrdiff_t rowModelIndex(GtkTreeModel* model, const GtkTreeIter* iter);
