// The tables' own list model against what the toolkit expects of a
// GtkTreeModel and a GtkTreeSortable.

#include "app/row_model.h"

#include <gtest/gtest.h>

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
        return column == 0 ? row : column == 1 ? values_[row] : row % 2 == 0;
    }

private:
    std::vector<double> values_;
};

struct Model {
    explicit Model(std::vector<double> values)
        : model(newRowModel(std::make_unique<Numbers>(std::move(values)),
                            {G_TYPE_INT, G_TYPE_DOUBLE, G_TYPE_BOOLEAN}))
    {
    }
    ~Model() { g_object_unref(model); }

    // The row indices in view order, walked with iter_next.
    std::vector<int> order() const
    {
        std::vector<int> rows;
        GtkTreeIter iter;
        for (bool valid = gtk_tree_model_get_iter_first(model, &iter); valid;
             valid = gtk_tree_model_iter_next(model, &iter)) {
            int row = -1;
            gtk_tree_model_get(model, &iter, 0, &row, -1);
            rows.push_back(row);
        }
        return rows;
    }

    GtkTreeModel* model;
};

TEST(RowModel, KeepsTheTreeModelContract)
{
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
        EXPECT_EQ(nth.user_data, iter.user_data);
        int index = -1;
        double value = 0;
        gboolean even = FALSE;
        gtk_tree_model_get(model, &iter, 0, &index, 1, &value, 2, &even, -1);
        EXPECT_EQ(index, position);
        EXPECT_EQ(value, (std::vector<double>{2.5, -1, 7, 2.5})[position]);
        EXPECT_EQ(even, position % 2 == 0);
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

    const Model empty({});
    EXPECT_FALSE(gtk_tree_model_get_iter_first(empty.model, &iter));
    EXPECT_EQ(gtk_tree_model_iter_n_children(empty.model, nullptr), 0);
}

TEST(RowModel, RefusesTheItersOfAnotherModel)
{
    GtkTreeIter old;
    {
        const Model earlier({1, 2});
        ASSERT_TRUE(gtk_tree_model_get_iter_first(earlier.model, &old));
    }
    const Model current({1, 2});
    EXPECT_EQ(rowModelIndex(current.model, &old), -1);
    EXPECT_EQ(gtk_tree_model_get_path(current.model, &old), nullptr);
    GtkTreeIter iter = old;
    EXPECT_FALSE(gtk_tree_model_iter_next(current.model, &iter));
    double value = 99;
    gtk_tree_model_get(current.model, &old, 1, &value, -1);
    EXPECT_EQ(value, 0) << "an empty value, not a row's";
}

TEST(RowModel, SortsOnceStablyAndSaysHowTheRowsMoved)
{
    const Model m({3, 1, 3, 2, 1});
    GtkTreeSortable* sortable = GTK_TREE_SORTABLE(m.model);
    gint column = 0;
    GtkSortType order = GTK_SORT_ASCENDING;
    EXPECT_FALSE(gtk_tree_sortable_get_sort_column_id(sortable, &column, &order));
    EXPECT_EQ(column, GTK_TREE_SORTABLE_UNSORTED_SORT_COLUMN_ID);

    int reorders = 0;
    std::vector<int> lastNewOrder;
    struct Seen {
        int* reorders;
        std::vector<int>* newOrder;
        int rows;
    } seen{&reorders, &lastNewOrder, 5};
    g_signal_connect(m.model, "rows-reordered",
                     G_CALLBACK(+[](GtkTreeModel*, GtkTreePath*, GtkTreeIter*, gint* newOrder,
                                    Seen* seen) {
                         ++*seen->reorders;
                         seen->newOrder->assign(newOrder, newOrder + seen->rows);
                     }),
                     &seen);

    // A header click sets a sort twice; the rows are sorted once.
    gtk_tree_sortable_set_sort_column_id(sortable, 1, GTK_SORT_ASCENDING);
    gtk_tree_sortable_set_sort_column_id(sortable, 1, GTK_SORT_DESCENDING);
    EXPECT_TRUE(gtk_tree_sortable_get_sort_column_id(sortable, &column, &order));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(order, GTK_SORT_DESCENDING);
    EXPECT_EQ(reorders, 0) << "setting a sort only records it";
    rowModelSort(m.model);
    EXPECT_EQ(reorders, 1);
    EXPECT_EQ(m.order(), (std::vector<int>{0, 2, 3, 1, 4})) << "equal values keep their order";
    EXPECT_EQ(lastNewOrder, (std::vector<int>{0, 2, 3, 1, 4}));
    rowModelSort(m.model);
    EXPECT_EQ(reorders, 1) << "already in that order";

    // Ties keep the order they are shown in, not the rows' own.
    gtk_tree_sortable_set_sort_column_id(sortable, 2, GTK_SORT_ASCENDING);
    rowModelSort(m.model);
    EXPECT_EQ(m.order(), (std::vector<int>{3, 1, 0, 2, 4}));
    EXPECT_EQ(lastNewOrder, (std::vector<int>{2, 3, 0, 1, 4}));

    // A sort no one carries out is done when the main loop is idle.
    gtk_tree_sortable_set_sort_column_id(sortable, 0, GTK_SORT_ASCENDING);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(m.order(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(reorders, 3);
}

} // namespace
