#pragma once

#include "calc/cell_text.h"

#include <gtk/gtk.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/treemodelsort.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A result table: a view of search rows with its columns, header sorting,
// the row it opens on, copying and its context menu. The UART and the CAN
// table are two of them, each declared by its list of columns.

// How a model column reaches the view's renderers.
enum class Shown {
    Text,       // a view column of its own: the toolkit shows the number ("%d", "%f")
    Sensitive,  // not shown: greys out the rows where it is false
    Weight,     // not shown: the font weight of every cell of the row
};

// One model column, in model order: its number is its place in the list.
template <class Row>
struct ResultColumn {
    const char* title;  // the view column's title (Shown::Text only)
    Shown shown;
    GType type;  // G_TYPE_INT, G_TYPE_DOUBLE or G_TYPE_BOOLEAN
    // The cell's value for a row; opening tells whether it is the row the
    // table opens on.
    std::function<double(const Row& row, bool opening)> value;
};

// What does not depend on the kind of row.
class ResultTableBase {
public:
    ResultTableBase(const ResultTableBase&) = delete;
    ResultTableBase& operator=(const ResultTableBase&) = delete;

    Gtk::TreeView& view() { return view_; }

    // The model column of the shown column with that title; -1 for none.
    int modelColumn(const char* title) const;

    // The store index of the selected row; -1 for none.
    std::ptrdiff_t selectedIndex() const;

    // Adds an item below "Zeile kopieren" to the context menu; sensitive()
    // decides, each time the menu opens, whether it can be chosen.
    void addMenuItem(Gtk::MenuItem& item, const char* name, std::function<bool()> sensitive);

protected:
    struct Column {
        const char* title;
        Shown shown;
        GType type;
    };

    // Gives the view one view column per shown column, each sorting by its
    // model column, and sets up the context menu (widget name menuName, its
    // copy item copyItemName). Until its first search the view holds an
    // empty store: without any model the toolkit shows no column headers.
    // The view runs in fixed-height mode with fixed-width columns, so that
    // it never measures every row of a large table.
    ResultTableBase(Gtk::TreeView& view, std::vector<Column> columns, const char* menuName,
                    const char* copyItemName);

    GtkListStore* newStore() const;
    bool hasWeight() const;
    const std::vector<Column>& columns() const { return columns_; }

    // Drops the old table before a search fills the new one, so that the
    // two never fill memory at once; nothing is drawn in between.
    void dropModel();

    // Makes every view column as wide as the toolkit would make it after
    // measuring every row: its widest cell text (in bold where rows are
    // drawn bold), its header with the sort arrow.
    void fitColumns(const std::vector<ColumnExtent>& extents);

    // Shows the filled store through a new sorting wrapper, scrolled so
    // that the opening row is the top row (as near as the end allows),
    // and selected with the cursor on it when select is set.
    void attach(GtkListStore* store, std::ptrdiff_t opening, bool select);

private:
    void ColumnClicked(Gtk::TreeViewColumn* column);
    bool OnViewKeyPressEvent(GdkEventKey* event);
    bool OnViewButtonPressEvent(GdkEventButton* event);
    bool OnViewPopupMenu();
    void popupMenu(guint button, guint32 time, bool atCursor);
    void copySelectedRow();

    Gtk::TreeView& view_;
    std::vector<Column> columns_;
    Glib::RefPtr<Gtk::TreeModelSort> sortAdapter_;
    int sortColumn_ = 0;
    Gtk::SortType sortOrder_ = Gtk::SORT_ASCENDING;
    Gtk::Menu menu_;
    Gtk::MenuItem copyRow_;
    std::vector<std::pair<Gtk::MenuItem*, std::function<bool()>>> menuItems_;
};

template <class Row>
class ResultTable : public ResultTableBase {
public:
    ResultTable(Gtk::TreeView& view, std::vector<ResultColumn<Row>> columns, const char* menuName,
                const char* copyItemName)
        : ResultTableBase(view, baseColumns(columns), menuName, copyItemName),
          rowColumns_(std::move(columns))
    {
    }

    // Shows the rows, given in the order the view shows first, and opens
    // on the row at index opening (none for -1), selecting it if asked.
    void show(std::vector<Row> rows, std::ptrdiff_t opening, bool select)
    {
        dropModel();
        rows_.clear();
        rows_.shrink_to_fit();
        GtkListStore* store = newStore();
        const int count = static_cast<int>(rowColumns_.size());
        std::vector<int> numbers(count);
        std::vector<GValue> values(count, GValue G_VALUE_INIT);
        std::vector<ColumnExtent> extents;
        for (int i = 0; i < count; ++i) {
            numbers[i] = i;
            g_value_init(&values[i], rowColumns_[i].type);
            if (rowColumns_[i].shown == Shown::Text)
                extents.emplace_back(rowColumns_[i].type != G_TYPE_DOUBLE);
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const bool isOpening = static_cast<std::ptrdiff_t>(r) == opening;
            std::size_t shownColumn = 0;
            for (int i = 0; i < count; ++i) {
                const double value = rowColumns_[i].value(rows[r], isOpening);
                if (rowColumns_[i].type == G_TYPE_DOUBLE)
                    g_value_set_double(&values[i], value);
                else if (rowColumns_[i].type == G_TYPE_INT)
                    g_value_set_int(&values[i], static_cast<int>(value));
                else
                    g_value_set_boolean(&values[i], value != 0);
                if (rowColumns_[i].shown == Shown::Text)
                    extents[shownColumn++].add(value);
            }
            gtk_list_store_insert_with_valuesv(store, nullptr, -1, numbers.data(), values.data(),
                                               count);
        }
        for (GValue& value : values)
            g_value_unset(&value);
        rows_ = std::move(rows);
        fitColumns(extents);
        attach(store, opening, select);
    }

    // The selected row as the search gave it; null for none.
    const Row* selectedRow() const
    {
        const std::ptrdiff_t index = selectedIndex();
        return index < 0 ? nullptr : &rows_[index];
    }

private:
    static std::vector<Column> baseColumns(const std::vector<ResultColumn<Row>>& columns)
    {
        std::vector<Column> base;
        for (const ResultColumn<Row>& column : columns)
            base.push_back({column.title, column.shown, column.type});
        return base;
    }

    std::vector<ResultColumn<Row>> rowColumns_;
    std::vector<Row> rows_;
};
