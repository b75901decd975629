#include "row_model.h"

#include <glibmm/object.h>
#include <glibmm/wrap.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/treesortable.h>

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

// What a model holds, apart from its GObject header.
struct RowModelData {
    std::unique_ptr<RowSource> rows;
    std::vector<GType> types;
    int stamp = 0;
    std::vector<int> order;     // view position -> row index
    std::vector<int> position;  // row index -> view position
    int sortColumn = GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID;
    GtkSortType sortOrder = GTK_SORT_ASCENDING;
};

struct RowModel {
    GObject parent;
    RowModelData* data;
};

struct RowModelClass {
    GObjectClass parent;
};

void row_model_tree_model_init(GtkTreeModelIface* iface);
void row_model_sortable_init(GtkTreeSortableIface* iface);

G_DEFINE_TYPE_WITH_CODE(RowModel, row_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, row_model_tree_model_init)
                            G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_SORTABLE,
                                                  row_model_sortable_init))

RowModelData& dataOf(gpointer model)
{
    return *reinterpret_cast<RowModel*>(model)->data;
}

void row_model_init(RowModel* model)
{
    model->data = new RowModelData;
}

void row_model_finalize(GObject* object)
{
    delete &dataOf(object);
    G_OBJECT_CLASS(row_model_parent_class)->finalize(object);
}

void row_model_class_init(RowModelClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = row_model_finalize;
}

// Every model gets a stamp of its own, 1 to INT_MAX, so that an iter of
// one is not taken for an iter of another; 0 marks an iter as invalid.
int nextStamp()
{
    static unsigned last = 0;
    last = last % INT_MAX + 1;
    return static_cast<int>(last);
}

bool valid(const RowModelData& data, const GtkTreeIter* iter)
{
    return iter && iter->stamp == data.stamp
           && GPOINTER_TO_INT(iter->user_data) >= 0
           && static_cast<std::size_t>(GPOINTER_TO_INT(iter->user_data)) < data.order.size();
}

bool pointAt(const RowModelData& data, GtkTreeIter* iter, std::size_t position)
{
    if (position >= data.order.size()) {
        iter->stamp = 0;
        return false;
    }
    iter->stamp = data.stamp;
    iter->user_data = GINT_TO_POINTER(data.order[position]);
    iter->user_data2 = nullptr;
    iter->user_data3 = nullptr;
    return true;
}

GtkTreeModelFlags getFlags(GtkTreeModel*)
{
    return static_cast<GtkTreeModelFlags>(GTK_TREE_MODEL_LIST_ONLY | GTK_TREE_MODEL_ITERS_PERSIST);
}

gint getNColumns(GtkTreeModel* model)
{
    return static_cast<gint>(dataOf(model).types.size());
}

bool validColumn(const RowModelData& data, gint column)
{
    return column >= 0 && static_cast<std::size_t>(column) < data.types.size();
}

// A column the model does not have is a caller's fault, as the toolkit's
// list store says.
GType getColumnType(GtkTreeModel* model, gint column)
{
    const RowModelData& data = dataOf(model);
    g_return_val_if_fail(validColumn(data, column), G_TYPE_INVALID);
    return data.types[column];
}

gboolean getIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path)
{
    if (gtk_tree_path_get_depth(path) != 1) {
        iter->stamp = 0;
        return FALSE;
    }
    const int position = gtk_tree_path_get_indices(path)[0];
    return position >= 0 && pointAt(dataOf(model), iter, position);
}

GtkTreePath* getPath(GtkTreeModel* model, GtkTreeIter* iter)
{
    const RowModelData& data = dataOf(model);
    g_return_val_if_fail(valid(data, iter), nullptr);
    return gtk_tree_path_new_from_indices(data.position[GPOINTER_TO_INT(iter->user_data)], -1);
}

void getValue(GtkTreeModel* model, GtkTreeIter* iter, gint column, GValue* value)
{
    const RowModelData& data = dataOf(model);
    g_return_if_fail(validColumn(data, column));
    const GType type = data.types[column];
    g_value_init(value, type);
    g_return_if_fail(valid(data, iter));
    const double cell = data.rows->value(GPOINTER_TO_INT(iter->user_data), column);
    if (type == G_TYPE_DOUBLE)
        g_value_set_double(value, cell);
    else if (type == G_TYPE_INT)
        g_value_set_int(value, static_cast<int>(cell));
    else
        g_value_set_boolean(value, cell != 0);
}

gboolean iterNext(GtkTreeModel* model, GtkTreeIter* iter)
{
    const RowModelData& data = dataOf(model);
    g_return_val_if_fail(valid(data, iter), FALSE);
    return pointAt(data, iter, data.position[GPOINTER_TO_INT(iter->user_data)] + 1);
}

gboolean iterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n)
{
    if (parent || n < 0) {
        iter->stamp = 0;
        return FALSE;
    }
    return pointAt(dataOf(model), iter, n);
}

gboolean iterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent)
{
    return iterNthChild(model, iter, parent, 0);
}

gboolean iterHasChild(GtkTreeModel*, GtkTreeIter*)
{
    return FALSE;
}

gint iterNChildren(GtkTreeModel* model, GtkTreeIter* iter)
{
    return iter ? 0 : static_cast<gint>(dataOf(model).order.size());
}

gboolean iterParent(GtkTreeModel*, GtkTreeIter* iter, GtkTreeIter*)
{
    iter->stamp = 0;
    return FALSE;
}

void row_model_tree_model_init(GtkTreeModelIface* iface)
{
    iface->get_flags = getFlags;
    iface->get_n_columns = getNColumns;
    iface->get_column_type = getColumnType;
    iface->get_iter = getIter;
    iface->get_path = getPath;
    iface->get_value = getValue;
    iface->iter_next = iterNext;
    iface->iter_children = iterChildren;
    iface->iter_has_child = iterHasChild;
    iface->iter_n_children = iterNChildren;
    iface->iter_nth_child = iterNthChild;
    iface->iter_parent = iterParent;
}

gboolean getSortColumnId(GtkTreeSortable* sortable, gint* column, GtkSortType* order)
{
    const RowModelData& data = dataOf(sortable);
    if (column)
        *column = data.sortColumn;
    if (order)
        *order = data.sortOrder;
    return data.sortColumn != GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID;
}

// Orders the view by the column: its values read once, then a stable sort
// of the view order, so that rows of equal value keep the order they are
// shown in; the view is told in one step.
void sortBy(GtkTreeModel* model, int column, GtkSortType order)
{
    RowModelData& data = dataOf(model);
    if (data.order.size() < 2)
        return;
    std::vector<double> keys(data.order.size());
    for (std::size_t row = 0; row < keys.size(); ++row)
        keys[row] = data.rows->value(row, column);
    std::vector<int> sorted = data.order;
    if (order == GTK_SORT_ASCENDING)
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](int a, int b) { return keys[a] < keys[b]; });
    else
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](int a, int b) { return keys[a] > keys[b]; });
    // The toolkit's form: for each new position, the row's old position.
    std::vector<gint> newOrder(sorted.size());
    for (std::size_t position = 0; position < sorted.size(); ++position)
        newOrder[position] = data.position[sorted[position]];
    data.order = std::move(sorted);
    for (std::size_t position = 0; position < data.order.size(); ++position)
        data.position[data.order[position]] = static_cast<int>(position);
    GtkTreePath* root = gtk_tree_path_new();
    gtk_tree_model_rows_reordered(model, root, nullptr, newOrder.data());
    gtk_tree_path_free(root);
}

// As the toolkit's list store: the new sort is said, then carried out at
// once. "Unsorted" leaves the rows where they are; there is no default
// sort, so asking for it is refused.
void setSortColumnId(GtkTreeSortable* sortable, gint column, GtkSortType order)
{
    RowModelData& data = dataOf(sortable);
    g_return_if_fail(column != GTK_TREE_SORTABLE_DEFAULT_SORT_COLUMN_ID);
    g_return_if_fail(column == GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID
                     || validColumn(data, column));
    if (data.sortColumn == column && data.sortOrder == order)
        return;
    data.sortColumn = column;
    data.sortOrder = order;
    gtk_tree_sortable_sort_column_changed(sortable);
    if (column != GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID)
        sortBy(GTK_TREE_MODEL(sortable), column, order);
}

// The columns sort by their values; no other order is offered.
void setSortFunc(GtkTreeSortable*, gint, GtkTreeIterCompareFunc, gpointer, GDestroyNotify)
{
    g_return_if_reached();
}

void setDefaultSortFunc(GtkTreeSortable*, GtkTreeIterCompareFunc, gpointer, GDestroyNotify)
{
    g_return_if_reached();
}

gboolean hasDefaultSortFunc(GtkTreeSortable*)
{
    return FALSE;
}

void row_model_sortable_init(GtkTreeSortableIface* iface)
{
    iface->get_sort_column_id = getSortColumnId;
    iface->set_sort_column_id = setSortColumnId;
    iface->set_sort_func = setSortFunc;
    iface->set_default_sort_func = setDefaultSortFunc;
    iface->has_default_sort_func = hasDefaultSortFunc;
}

// gtkmm's wrapper for the model, so that its iterators and selections
// work with it as with the toolkit's own models.
class RowModelWrapper : public Glib::Object, public Gtk::TreeModel, public Gtk::TreeSortable {
public:
    explicit RowModelWrapper(GObject* object) : Glib::Object(object) {}
};

Glib::ObjectBase* wrapRowModel(GObject* object)
{
    return new RowModelWrapper(object);
}

} // namespace

Glib::RefPtr<Gtk::TreeModel> newRowModel(std::unique_ptr<RowSource> rows,
                                         std::vector<GType> types)
{
    static const bool wrappable = (Glib::wrap_register(row_model_get_type(), wrapRowModel), true);
    (void)wrappable;
    auto* model = static_cast<RowModel*>(g_object_new(row_model_get_type(), nullptr));
    RowModelData& data = *model->data;
    data.stamp = nextStamp();
    data.order.resize(rows->size());
    std::iota(data.order.begin(), data.order.end(), 0);
    data.position = data.order;
    data.rows = std::move(rows);
    data.types = std::move(types);
    return Glib::wrap(GTK_TREE_MODEL(model));  // takes the one reference
}

const RowSource& rowModelSource(GtkTreeModel* model)
{
    return *dataOf(model).rows;
}

std::ptrdiff_t rowModelIndex(GtkTreeModel* model, const GtkTreeIter* iter)
{
    const RowModelData& data = dataOf(model);
    g_return_val_if_fail(valid(data, iter), -1);
    return GPOINTER_TO_INT(iter->user_data);
}
