#pragma once

#include "app/column_widths.h"
#include "app/row_model.h"
#include "app/view_menu.h"
#include "calc/core/cell_text.h"

#include <gtk/gtk.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <cstddef>
#include <functional>
#include <memory>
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
    const char* key;    // names the column to the program
    const char* title;  // the view column's title (Shown::Text only), untranslated
    Shown shown;
    GType type;  // G_TYPE_INT, G_TYPE_DOUBLE or G_TYPE_BOOLEAN
    // The cell's value for a row; opening tells whether it is the row the
    // table opens on.
    std::function<double(const Row& row, bool opening)> value;
    int decimals = kCellDecimals;  // of a shown double
    const char* tooltip = nullptr;  // the header's, untranslated; none for nullptr
};

// What does not depend on the kind of row.
class ResultTableBase {
public:
    ResultTableBase(const ResultTableBase&) = delete;
    ResultTableBase& operator=(const ResultTableBase&) = delete;
    ~ResultTableBase();

    // Drops the table's rows: call it before a search makes new ones, so
    // that the old and the new rows never fill memory at once. Nothing is
    // drawn before the new rows are shown.
    void clear();

    // The model column with that key; -1 for none.
    int modelColumn(const char* key) const;

    // The store index of the selected row; -1 for none.
    std::ptrdiff_t selectedIndex() const;

    // Adds an item with that label below "Zeile kopieren" to the context
    // menu, which owns it; sensitive() decides, each time the menu opens,
    // whether it can be chosen, and activate() runs when it is.
    void addMenuItem(const char* label, const char* name, std::function<bool()> sensitive,
                     std::function<void()> activate);

protected:
    struct Column {
        const char* key;
        const char* title;
        Shown shown;
        GType type;
        int decimals;
        const char* tooltip;
    };

    // Gives the view one view column per shown column, with clickable
    // headers that sort the table, and sets up the context menu (widget
    // name menuName, its copy item copyItemName). Until its first search
    // the view holds an empty model: without any model the toolkit shows
    // no column headers. The view runs in fixed-height mode with
    // fixed-width columns, so that it never measures every row of a large
    // table.
    ResultTableBase(Gtk::TreeView& view, std::vector<Column> columns, const char* menuName,
                    const char* copyItemName);

    bool searched_ = false;  // whether a search has filled the table yet

    std::vector<GType> types() const;
    const Glib::RefPtr<Gtk::TreeModel>& model() const { return model_; }

    // Makes the view columns wide enough for the shown columns' extents.
    void fitColumns(const std::vector<ColumnExtent>& extents);

    // Shows a new model, scrolled so that the opening row is the top row
    // (as near as the end allows), and selected with the cursor on it when
    // select is set. Its rows are in the order they came in: no header
    // shows a sort arrow.
    void attach(Glib::RefPtr<Gtk::TreeModel> model, std::ptrdiff_t opening, bool select);

private:
    bool hasWeight() const;
    void onHeaderClicked(Gtk::TreeViewColumn* column, int modelColumn);
    // Whether the selected row is in the visible part of the view.
    bool selectedRowInView();
    bool onKeyPress(GdkEventKey* event);
    bool rowSelected();
    void copySelectedRow();

    Gtk::TreeView& view_;
    std::vector<Column> columns_;
    // The text renderer of each view column, in view order.
    std::vector<Gtk::CellRendererText*> renderers_;
    ColumnFitter fitter_;
    Glib::RefPtr<Gtk::TreeModel> model_;  // the view's model
    // The sort the user asked for last; it outlives the model, which each
    // search replaces.
    int sortColumn_ = 0;
    Gtk::SortType sortOrder_ = Gtk::SORT_ASCENDING;
    ViewMenu menu_;
};

template <class Row>
class ResultTable : public ResultTableBase {
public:
    ResultTable(Gtk::TreeView& view, std::vector<ResultColumn<Row>> columns, const char* menuName,
                const char* copyItemName)
        : ResultTableBase(view, baseColumns(columns), menuName, copyItemName),
          rowColumns_(std::move(columns))
    {
        attach(newRowModel(std::make_unique<Rows>(std::vector<Row>{}, rowColumns_, -1), types()),
               -1, false);
    }

    // Shows the rows, given in the order the view shows first, and opens
    // on the row at index opening (none for -1), selecting it if asked.
    void show(std::vector<Row> rows, std::ptrdiff_t opening, bool select)
    {
        std::vector<ColumnExtent> extents;
        for (const ResultColumn<Row>& column : rowColumns_)
            if (column.shown == Shown::Text)
                extents.emplace_back(column.type != G_TYPE_DOUBLE, column.decimals);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::size_t shownColumn = 0;
            for (const ResultColumn<Row>& column : rowColumns_)
                if (column.shown == Shown::Text)
                    extents[shownColumn++].add(
                        column.value(rows[r], static_cast<std::ptrdiff_t>(r) == opening));
        }
        fitColumns(extents);
        searched_ = true;
        attach(newRowModel(std::make_unique<Rows>(std::move(rows), rowColumns_, opening), types()),
               opening, select);
    }

    // Shows the column headers and no row.
    void showNoRows() { show({}, -1, false); }

    // The selected row as the search gave it; null for none.
    const Row* selectedRow() const
    {
        const std::ptrdiff_t index = selectedIndex();
        return index < 0 ? nullptr
                         : &static_cast<const Rows&>(rowModelSource(model()->gobj())).rows[index];
    }

private:
    // A search's rows as the model reads them, with the columns' values.
    struct Rows : RowSource {
        Rows(std::vector<Row> rows, std::vector<ResultColumn<Row>> columns, std::ptrdiff_t opening)
            : rows(std::move(rows)), columns(std::move(columns)), opening(opening)
        {
        }
        std::size_t size() const override { return rows.size(); }
        double value(std::size_t row, int column) const override
        {
            return columns[column].value(rows[row], static_cast<std::ptrdiff_t>(row) == opening);
        }

        std::vector<Row> rows;
        std::vector<ResultColumn<Row>> columns;
        std::ptrdiff_t opening;
    };

    static std::vector<Column> baseColumns(const std::vector<ResultColumn<Row>>& columns)
    {
        std::vector<Column> base;
        for (const ResultColumn<Row>& column : columns)
            base.push_back({column.key, column.title, column.shown, column.type, column.decimals,
                            column.tooltip});
        return base;
    }

    std::vector<ResultColumn<Row>> rowColumns_;
};
