// The tables' own list model against what the toolkit expects of a
// GtkTreeModel and a GtkTreeSortable.

#include "app/row_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Rows of three columns: the row's index (int), a value (double) and
// whether the index is even (bool).
class Numbers : public RowSource {
public:
    explicit Numbers(std::vector<double> values) : values_(std::move(values)) {}
    std::size_t size() const override { return values_.size(); }
    double value(std::size_t row, int column) const override
    {
        // Column 0 is the row index, column 1 the stored value, column 2 gives 1 for an even row
        // and 0 for an odd one: row 3 of {2.5, -1, 7, 2.5} yields 3, 2.5 and 0.
        return column == 0 ? row : column == 1 ? values_[row] : row % 2 == 0;
    }

private:
    std::vector<double> values_;
};

struct Model {
    // The declared column types follow the order of Numbers' columns.
    explicit Model(std::vector<double> values)
        : held(newRowModel(std::make_unique<Numbers>(std::move(values)),
                           {G_TYPE_INT, G_TYPE_DOUBLE, G_TYPE_BOOLEAN})),
          model(held->gobj())
    {
    }

    // The row indices in view order, walked with iter_next.
    std::vector<int> order() const
    {
        std::vector<int> rows;
        GtkTreeIter iter;
        // Walks from the first iter with iter_next and reads column 0, so the vector lists the
        // source rows as the view would show them.
        for (bool valid = gtk_tree_model_get_iter_first(model, &iter); valid;
             valid = gtk_tree_model_iter_next(model, &iter)) {
            int row = -1;
            gtk_tree_model_get(model, &iter, 0, &row, -1);
            rows.push_back(row);
        }
        return rows;
    }

    // held keeps the model alive; model is its C pointer and is valid only while held is.
    Glib::RefPtr<Gtk::TreeModel> held;
    GtkTreeModel* model;
};

// How many criticals the model's domain logs while the action runs; the
// tests run with criticals fatal, which is lifted for that time.
int criticalsDuring(const std::function<void()>& action)
{
    int count = 0;
    // The returned previous mask is kept for the restore. Setting only G_LOG_FATAL_MASK makes
    // criticals non-fatal during the action.
    const GLogLevelFlags fatal = g_log_set_always_fatal(GLogLevelFlags(G_LOG_FATAL_MASK));
    // The handler catches only criticals in the "varnolt" domain; the counter reaches the
    // capture-free lambda as user data.
    const guint handler = g_log_set_handler(
        "varnolt", G_LOG_LEVEL_CRITICAL,
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
            ++*static_cast<int*>(count);
        },
        &count);
    action();
    // The handler is removed before criticals become fatal again.
    g_log_remove_handler("varnolt", handler);
    g_log_set_always_fatal(fatal);
    return count;
}

TEST(RowModel, KeepsTheTreeModelContract)
{
    // 2.5 appears twice, so equal values in different rows are exercised too.
    const Model m({2.5, -1, 7, 2.5});
    GtkTreeModel* model = m.model;
    EXPECT_EQ(gtk_tree_model_get_flags(model),
              GtkTreeModelFlags(GTK_TREE_MODEL_LIST_ONLY | GTK_TREE_MODEL_ITERS_PERSIST));
    EXPECT_EQ(gtk_tree_model_get_n_columns(model), 3);
    EXPECT_EQ(gtk_tree_model_get_column_type(model, 1), G_TYPE_DOUBLE);
    EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 4);

    GtkTreeIter iter, parent;
    for (int position = 0; position < 4; ++position) {
        // Path to iter and back, the n-th child, and every column's value.
        GtkTreePath* path = gtk_tree_path_new_from_indices(position, -1);
        ASSERT_TRUE(gtk_tree_model_get_iter(model, &iter, path));
        GtkTreePath* back = gtk_tree_model_get_path(model, &iter);
        EXPECT_EQ(gtk_tree_path_compare(path, back), 0);
        gtk_tree_path_free(back);
        gtk_tree_path_free(path);
        GtkTreeIter nth;
        ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &nth, nullptr, position));
        // The same row gives the same user_data whichever way the iter was obtained.
        EXPECT_EQ(nth.user_data, iter.user_data);
        int index = -1;
        double value = 0;
        gboolean even = FALSE;
        gtk_tree_model_get(model, &iter, 0, &index, 1, &value, 2, &even, -1);
        EXPECT_EQ(index, position);
        EXPECT_EQ(value, (std::vector<double>{2.5, -1, 7, 2.5})[position]);
        EXPECT_EQ(even, position % 2 == 0);
        // rowModelIndex maps an iter back to its source row.
        EXPECT_EQ(rowModelIndex(model, &iter), position);
        EXPECT_FALSE(gtk_tree_model_iter_has_child(model, &iter));
        EXPECT_EQ(gtk_tree_model_iter_n_children(model, &iter), 0);
        EXPECT_FALSE(gtk_tree_model_iter_parent(model, &parent, &iter));
    }
    // The last row has no next; there is no fifth row and no child level.
    ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &iter, nullptr, 3));
    EXPECT_FALSE(gtk_tree_model_iter_next(model, &iter));
    EXPECT_FALSE(gtk_tree_model_iter_nth_child(model, &iter, nullptr, 4));
    GtkTreePath* deep = gtk_tree_path_new_from_indices(0, 0, -1);
    EXPECT_FALSE(gtk_tree_model_get_iter(model, &iter, deep));
    gtk_tree_path_free(deep);
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &parent));
    EXPECT_FALSE(gtk_tree_model_iter_children(model, &iter, &parent));

    // With no rows there is no first iter and the top level has no children.
    const Model empty({});
    EXPECT_FALSE(gtk_tree_model_get_iter_first(empty.model, &iter));
    EXPECT_EQ(gtk_tree_model_iter_n_children(empty.model, nullptr), 0);
}

TEST(RowModel, RefusesTheItersOfAnotherModelAsTheToolkitDoes)
{
    GtkTreeIter old;
    {
        // The earlier model is destroyed at the end of this block, so old belongs to a model that
        // no longer exists.
        const Model earlier({1, 2});
        ASSERT_TRUE(gtk_tree_model_get_iter_first(earlier.model, &old));
    }
    const Model current({1, 2});
    GtkTreeIter iter = old;
    GtkTreeIter first;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(current.model, &first));
    double value = 99;
    // Each misuse must log exactly one critical: not zero, which would mean it went unnoticed, and
    // not more.
    const std::function<void()> misuses[] = {
        [&] { EXPECT_EQ(rowModelIndex(current.model, &old), -1); },
        [&] { EXPECT_EQ(gtk_tree_model_get_path(current.model, &old), nullptr); },
        [&] { EXPECT_FALSE(gtk_tree_model_iter_next(current.model, &iter)); },
        [&] {
            gtk_tree_model_get(current.model, &old, 1, &value, -1);
            // value must come back 0: the model fills it with an empty value instead of leaving 99
            // or reading a row.
            EXPECT_EQ(value, 0) << "an empty value, not a row's";
        },
        // A column the model does not have.
        [&] {
            GValue cell = G_VALUE_INIT;
            gtk_tree_model_get_value(current.model, &first, 7, &cell);
            // The GValue must stay uninitialised, since the model has no column 7.
            EXPECT_FALSE(G_IS_VALUE(&cell)) << "no value";
        },
        [&] { EXPECT_EQ(gtk_tree_model_get_column_type(current.model, 7), G_TYPE_INVALID); },
        // There is no default sort, and no sort function is taken.
        [&] {
            gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(current.model),
                                                 GTK_TREE_SORTABLE_DEFAULT_SORT_COLUMN_ID,
                                                 GTK_SORT_ASCENDING);
        },
        [&] {
            // Column 3 does not exist; the model has only columns 0 to 2.
            gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(current.model), 3,
                                                 GTK_SORT_ASCENDING);
        },
        [&] {
            gtk_tree_sortable_set_sort_func(
                GTK_TREE_SORTABLE(current.model), 1,
                [](GtkTreeModel*, GtkTreeIter*, GtkTreeIter*, gpointer) { return 0; }, nullptr,
                nullptr);
        },
    };
    for (std::size_t i = 0; i < std::size(misuses); ++i)
        EXPECT_EQ(criticalsDuring(misuses[i]), 1) << "misuse " << i;
    // The refused calls installed no default sort function.
    EXPECT_FALSE(gtk_tree_sortable_has_default_sort_func(GTK_TREE_SORTABLE(current.model)));
    gint column = 0;
    EXPECT_FALSE(gtk_tree_sortable_get_sort_column_id(GTK_TREE_SORTABLE(current.model), &column,
                                                      nullptr));
    // get_sort_column_id returns FALSE while unsorted, but it still writes the column.
    EXPECT_EQ(column, GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID) << "the refused sorts left none";
}

TEST(RowModel, SortsAtOnceStablyAndSaysHowTheRowsMoved)
{
    // Equal values sit in rows 0 and 2 (3) and in rows 1 and 4 (1), so the stability of the sort
    // is visible.
    const Model m({3, 1, 3, 2, 1});
    GtkTreeSortable* sortable = GTK_TREE_SORTABLE(m.model);
    gint column = 0;
    GtkSortType order = GTK_SORT_ASCENDING;
    EXPECT_FALSE(gtk_tree_sortable_get_sort_column_id(sortable, &column, &order));
    EXPECT_EQ(column, GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID);

    int reorders = 0, changes = 0;
    std::vector<int> lastNewOrder;
    // new_order is a bare C array with no length, so the row count travels with the pointers to
    // the callback.
    struct Seen {
        int* reorders;
        std::vector<int>* newOrder;
        int rows;
    } seen{&reorders, &lastNewOrder, 5};
    // The unary plus turns the capture-free lambda into a function pointer that G_CALLBACK can
    // cast.
    g_signal_connect(m.model, "rows-reordered",
                     G_CALLBACK(+[](GtkTreeModel*, GtkTreePath*, GtkTreeIter*, gint* newOrder,
                                    Seen* seen) {
                         ++*seen->reorders;
                         seen->newOrder->assign(newOrder, newOrder + seen->rows);
                     }),
                     &seen);
    g_signal_connect(m.model, "sort-column-changed",
                     G_CALLBACK(+[](GtkTreeSortable*, int* changes) { ++*changes; }), &changes);

    const struct {
        int column;
        GtkSortType order;
        std::vector<int> rows;      // row indices in view order afterwards
        std::vector<int> newOrder;  // as rows-reordered told it; empty: not emitted
    } steps[] = {
        // Equal values keep the order they are shown in.
        {1, GTK_SORT_DESCENDING, {0, 2, 3, 1, 4}, {0, 2, 3, 1, 4}},
        // Ties keep the shown order, not the rows' own.
        {2, GTK_SORT_ASCENDING, {3, 1, 0, 2, 4}, {2, 3, 0, 1, 4}},
        // The same sort again changes nothing.
        {2, GTK_SORT_ASCENDING, {3, 1, 0, 2, 4}, {}},
        // Unsorted leaves the rows where they are.
        {GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID, GTK_SORT_ASCENDING, {3, 1, 0, 2, 4}, {}},
        {0, GTK_SORT_ASCENDING, {0, 1, 2, 3, 4}, {2, 1, 3, 0, 4}},
    };
    int expectedReorders = 0, expectedChanges = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "column " << step.column);
        // sort-column-changed is expected only when the column or the order differs from the
        // current sort. The unsorted state makes get return FALSE, so the sort after it counts as
        // a change.
        const bool same = gtk_tree_sortable_get_sort_column_id(sortable, &column, &order)
                          && column == step.column && order == step.order;
        gtk_tree_sortable_set_sort_column_id(sortable, step.column, step.order);
        expectedChanges += !same;
        // A step with an empty new order expects no rows-reordered at all, and every other step
        // expects exactly one.
        expectedReorders += !step.newOrder.empty();
        EXPECT_EQ(changes, expectedChanges);
        EXPECT_EQ(reorders, expectedReorders) << "sorted once, at once";
        EXPECT_EQ(m.order(), step.rows);
        if (!step.newOrder.empty()) {
            EXPECT_EQ(lastNewOrder, step.newOrder);
        }
        // The reported column must equal the one just set, including the unsorted id.
        gtk_tree_sortable_get_sort_column_id(sortable, &column, &order);
        EXPECT_EQ(column, step.column);
    }
}

} // namespace
