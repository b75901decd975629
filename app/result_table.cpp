#include "result_table.h"

#include "app/shortcut.h"
#include "app/type_ahead.h"
#include "calc/core/cell_text.h"
#include "calc/core/text_format.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>

#include <algorithm>

ResultTableBase::ResultTableBase(Gtk::TreeView& view, std::vector<Column> columns,
                                 const char* menuName, const char* copyItemName)
    : view_(view), columns_(std::move(columns)), fitter_(view), menu_(view, menuName)
{
    std::vector<Gtk::TreeViewColumn*> shown;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].shown != Shown::Text)
            continue;
        auto* column = Gtk::manage(new Gtk::TreeViewColumn(translated(columns_[i].title)));
        if (columns_[i].tooltip) {
            // The header's own label, which the tooltip can be given to.
            auto* header = Gtk::manage(new Gtk::Label(translated(columns_[i].title)));
            header->set_tooltip_text(translated(columns_[i].tooltip));
            header->show();
            column->set_widget(*header);
        }
        // The table sorts on a click itself: the column gets no sort
        // column of the toolkit's, whose own click handler would sort too.
        column->set_clickable(true);
        column->signal_clicked().connect(sigc::bind(
            sigc::mem_fun(*this, &ResultTableBase::onHeaderClicked), column, static_cast<int>(i)));
        column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        // A column that changes its width moves every cell right of it,
        // and the toolkit redraws only part of the rows: all of them are
        // drawn anew.
        column->property_width().signal_changed().connect([this] {
            if (view_.get_realized())
                view_.get_bin_window()->invalidate(true);
        });
        auto* renderer = Gtk::manage(new Gtk::CellRendererText);
        column->pack_start(*renderer, true);
        shown.push_back(column);
        renderers_.push_back(renderer);
    }
    for (Gtk::TreeViewColumn* column : shown)
        view_.append_column(*column);
    // The toolkit turns the numbers into text itself: integers plainly,
    // doubles with six decimals in the locale's notation; a double with
    // other decimals is written by the table as the view draws its cell.
    // The columns that are not shown set a property of every cell of their
    // row.
    for (std::size_t i = 0, next = 0; i < columns_.size(); ++i) {
        if (columns_[i].shown == Shown::Text) {
            if (columns_[i].type == G_TYPE_DOUBLE && columns_[i].decimals != kCellDecimals)
                shown[next]->set_cell_data_func(
                    *renderers_[next],
                    [renderer = renderers_[next], column = static_cast<int>(i),
                     decimals = columns_[i].decimals](Gtk::CellRenderer*,
                                                      const Gtk::TreeModel::iterator& row) {
                        double value = 0;
                        row->get_value(column, value);
                        renderer->property_text() = cellText(value, false, decimals);
                    });
            else
                shown[next]->add_attribute(*renderers_[next], "text", i);
            ++next;
            continue;
        }
        const char* property = columns_[i].shown == Shown::Sensitive ? "sensitive" : "weight";
        for (std::size_t v = 0; v < shown.size(); ++v)
            shown[v]->add_attribute(*renderers_[v], property, i);
    }
    view_.set_fixed_height_mode(true);
    useTypeAheadSearch(view_);
    fitColumns({});

    // Ctrl+C is taken before the view's own handler, which would start the
    // interactive search with it.
    view_.signal_key_press_event().connect(sigc::mem_fun(*this, &ResultTableBase::onKeyPress),
                                           false);
    menu_.addItem(translated("Zeile kopieren"), copyItemName, [this] { return rowSelected(); },
                  [this] { copySelectedRow(); });
}

bool ResultTableBase::rowSelected()
{
    return view_.get_selection()->count_selected_rows() > 0;
}

ResultTableBase::~ResultTableBase()
{
    // The view outlives the table; it shows nothing of the table's after.
    view_.unset_model();
}

std::vector<GType> ResultTableBase::types() const
{
    std::vector<GType> types;
    for (const Column& column : columns_)
        types.push_back(column.type);
    return types;
}

int ResultTableBase::modelColumn(const char* key) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (std::string(columns_[i].key) == key)
            return static_cast<int>(i);
    return -1;
}

bool ResultTableBase::hasWeight() const
{
    return std::any_of(columns_.begin(), columns_.end(),
                       [](const Column& column) { return column.shown == Shown::Weight; });
}

void ResultTableBase::clear()
{
    view_.unset_model();
    model_.reset();
}

void ResultTableBase::fitColumns(const std::vector<ColumnExtent>& extents)
{
    fitter_.fit(renderers_, extents, hasWeight());
}

void ResultTableBase::attach(Glib::RefPtr<Gtk::TreeModel> model, std::ptrdiff_t opening,
                             bool select)
{
    model_ = std::move(model);
    view_.set_model(model_);
    for (Gtk::TreeViewColumn* column : view_.get_columns())
        column->set_sort_indicator(false);
    if (opening < 0)
        return;
    Gtk::TreeModel::Path path;
    path.push_back(static_cast<int>(opening));
    if (select)
        view_.set_cursor(path);
    // Until the view is laid out the toolkit keeps the request and scrolls
    // when it first validates the rows.
    Gtk::Adjustment* position = view_.get_vadjustment();
    const double before = position->get_value();
    view_.scroll_to_row(path, 0.0);
    // A new table scrolled to where the old one stood does not move the
    // adjustment, and the view would go back to the position it keeps for
    // its model, the top: it is told the position is the new table's.
    if (position->get_value() == before)
        position->value_changed();
    // A view on screen moves what it drew of the old rows as it scrolls,
    // and redraws only part of them: the new table is drawn whole.
    if (view_.get_realized())
        view_.get_bin_window()->invalidate(true);
}

std::ptrdiff_t ResultTableBase::selectedIndex() const
{
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!model_
        || !gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view_.gobj()), &model,
                                            &iter))
        return -1;
    return rowModelIndex(model_->gobj(), &iter);
}

// A click on the column sorted last flips the stored direction, a click on
// another column sorts it ascending. The stored column and direction
// outlive the model, which each search replaces. Before the first search
// a click changes nothing.
void ResultTableBase::onHeaderClicked(Gtk::TreeViewColumn* column, int modelColumn)
{
    if (!searched_)
        return;
    if (modelColumn == sortColumn_) {
        sortOrder_ = sortOrder_ == Gtk::SORT_ASCENDING ? Gtk::SORT_DESCENDING : Gtk::SORT_ASCENDING;
    } else {
        sortColumn_ = modelColumn;
        sortOrder_ = Gtk::SORT_ASCENDING;
    }
    for (Gtk::TreeViewColumn* other : view_.get_columns())
        other->set_sort_indicator(other == column);
    column->set_sort_order(sortOrder_);
    const bool selectedInView = selectedRowInView();
    // The model sorts at once, as the toolkit's list store does.
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(model_->gobj()), sortColumn_,
                                         static_cast<GtkSortType>(sortOrder_));
    // The row the user was looking at stays in sight.
    if (selectedInView)
        if (const Gtk::TreeModel::iterator selected = view_.get_selection()->get_selected())
            gtk_tree_view_scroll_to_cell(view_.gobj(), model_->get_path(selected).gobj(), nullptr,
                                         FALSE, 0, 0);
}

bool ResultTableBase::selectedRowInView()
{
    const Gtk::TreeModel::iterator selected = view_.get_selection()->get_selected();
    Gtk::TreeModel::Path first, last;
    if (!selected || !view_.get_visible_range(first, last))
        return false;
    const int row = model_->get_path(selected)[0];
    return first[0] <= row && row <= last[0];
}

void ResultTableBase::addMenuItem(const char* label, const char* name,
                                  std::function<bool()> sensitive, std::function<void()> activate)
{
    menu_.addItem(label, name, [this, sensitive = std::move(sensitive)] {
        return rowSelected() && sensitive();
    }, std::move(activate));
}

// The row's cell texts as the view shows them, tab-separated, to the
// CLIPBOARD selection.
void ResultTableBase::copySelectedRow()
{
    const Gtk::TreeModel::iterator selected = view_.get_selection()->get_selected();
    if (!selected)
        return;
    std::string text;
    const std::vector<Gtk::TreeViewColumn*> columns = view_.get_columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columns[i]->cell_set_cell_data(model_, selected, false, false);
        if (i)
            text += '\t';
        text += renderers_[i]->property_text().get_value();
    }
    Gtk::Clipboard::get()->set_text(text);
}

bool ResultTableBase::onKeyPress(GdkEventKey* event)
{
    if (!isControlShortcut(event, GDK_KEY_c))
        return false;
    copySelectedRow();
    return true;
}
