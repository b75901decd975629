#include "result_table.h"

#include "app/shortcut.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/clipboard.h>
#include <libintl.h>
#include <pango/pango.h>

#include <algorithm>

namespace {

// The type-ahead search: a row matches when the text it shows in the
// search column starts with the typed text. The toolkit's own comparison
// case-folds the whole typed text again for every row; this one neither
// allocates nor folds per row.
gboolean searchEqual(GtkTreeModel* model, gint column, const gchar* key, GtkTreeIter* iter,
                     gpointer)
{
    GValue value = G_VALUE_INIT;
    gtk_tree_model_get_value(model, iter, column, &value);
    bool matches = false;
    if (G_VALUE_HOLDS_INT(&value))
        matches = cellTextStartsWith(g_value_get_int(&value), true, key);
    else if (G_VALUE_HOLDS_DOUBLE(&value))
        matches = cellTextStartsWith(g_value_get_double(&value), false, key);
    g_value_unset(&value);
    return !matches;  // the toolkit's convention: FALSE for a match
}

// The longest text the type-ahead search takes; a longer paste is cut.
constexpr int kSearchTextMax = 32;

// Caps every entry inside the widget: the search box holds one.
void capEntries(GtkWidget* widget, gpointer)
{
    if (GTK_IS_ENTRY(widget))
        gtk_entry_set_max_length(GTK_ENTRY(widget), kSearchTextMax);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), capEntries, nullptr);
}

// Runs each time the search box opens: caps its entry, then puts it where
// the toolkit puts it, under the view's right edge, inside the screen.
void placeSearchBox(GtkTreeView* view, GtkWidget* box, gpointer)
{
    capEntries(box, nullptr);
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
    GdkScreen* screen = gdk_window_get_screen(window);
    gtk_widget_realize(box);
    int viewX = 0, viewY = 0;
    gdk_window_get_origin(window, &viewX, &viewY);
    const int viewWidth = gdk_window_get_width(window);
    const int viewHeight = gdk_window_get_height(window);
    GtkRequisition size{};
    gtk_widget_size_request(box, &size);
    const int screenWidth = gdk_screen_get_width(screen);
    const int screenHeight = gdk_screen_get_height(screen);
    const int x = std::clamp(viewX + viewWidth - size.width, 0,
                             std::max(0, screenWidth - size.width));
    const int y = std::clamp(viewY + viewHeight, 0, std::max(0, screenHeight - size.height));
    gtk_window_move(GTK_WINDOW(box), x, y);
}

} // namespace

ResultTableBase::ResultTableBase(Gtk::TreeView& view, std::vector<Column> columns,
                                 const char* menuName, const char* copyItemName)
    : view_(view), columns_(std::move(columns))
{
    std::vector<std::pair<Gtk::TreeViewColumn*, Gtk::CellRendererText*>> shown;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].shown != Shown::Text)
            continue;
        auto* column = Gtk::manage(new Gtk::TreeViewColumn(gettext(columns_[i].title)));
        column->set_sort_column(static_cast<int>(i));
        column->set_clickable(true);
        column->signal_clicked().connect(
            sigc::bind(sigc::mem_fun(*this, &ResultTableBase::ColumnClicked), column));
        column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        auto* renderer = Gtk::manage(new Gtk::CellRendererText);
        column->pack_start(*renderer, true);
        shown.emplace_back(column, renderer);
    }
    for (const auto& [column, renderer] : shown)
        view_.append_column(*column);
    // The toolkit turns the numbers into text itself: integers plainly,
    // doubles with six decimals in the locale's notation. The columns that
    // are not shown set a property of every cell of their row.
    for (std::size_t i = 0, next = 0; i < columns_.size(); ++i) {
        if (columns_[i].shown == Shown::Text) {
            shown[next].first->add_attribute(*shown[next].second, "text", i);
            ++next;
            continue;
        }
        const char* property = columns_[i].shown == Shown::Sensitive ? "sensitive" : "weight";
        for (const auto& [column, renderer] : shown)
            column->add_attribute(*renderer, property, i);
    }
    view_.set_fixed_height_mode(true);
    // A new theme or font measures anew.
    view_.signal_style_changed().connect([this](const Glib::RefPtr<Gtk::Style>&) {
        headerWidths_.clear();
    });
    gtk_tree_view_set_search_equal_func(view_.gobj(), searchEqual, nullptr, nullptr);
    gtk_tree_view_set_search_position_func(view_.gobj(), placeSearchBox, nullptr, nullptr);
    fitColumns({});

    // Keyboard and pointer handlers run before the view's own, which would
    // otherwise take Ctrl+C for the interactive search and the right click
    // for a plain selection.
    view_.signal_key_press_event().connect(
        sigc::mem_fun(*this, &ResultTableBase::OnViewKeyPressEvent), false);
    view_.signal_button_press_event().connect(
        sigc::mem_fun(*this, &ResultTableBase::OnViewButtonPressEvent), false);
    view_.signal_popup_menu().connect(sigc::mem_fun(*this, &ResultTableBase::OnViewPopupMenu));

    menu_.set_name(menuName);
    copyRow_.set_name(copyItemName);
    copyRow_.set_label(gettext("Zeile kopieren"));
    copyRow_.signal_activate().connect(sigc::mem_fun(*this, &ResultTableBase::copySelectedRow));
    menu_.append(copyRow_);
    menu_.show_all();
    gtk_menu_attach_to_widget(menu_.gobj(), GTK_WIDGET(view_.gobj()), nullptr);
}

ResultTableBase::~ResultTableBase()
{
    // The view outlives the table; it shows nothing of the table's after.
    gtk_tree_view_set_model(view_.gobj(), nullptr);
    if (model_)
        g_object_unref(model_);
}

std::vector<GType> ResultTableBase::types() const
{
    std::vector<GType> types;
    for (const Column& column : columns_)
        types.push_back(column.type);
    return types;
}

int ResultTableBase::modelColumn(const char* title) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].shown == Shown::Text && std::string(columns_[i].title) == title)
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
    gtk_tree_view_set_model(view_.gobj(), nullptr);
    if (model_)
        g_object_unref(model_);
    model_ = nullptr;
}

void ResultTableBase::attach(GtkTreeModel* model, std::ptrdiff_t opening, bool select)
{
    clear();
    model_ = model;
    gtk_tree_view_set_model(view_.gobj(), model_);
    if (opening < 0)
        return;
    Gtk::TreeModel::Path path;
    path.push_back(static_cast<int>(opening));
    if (select)
        view_.set_cursor(path);
    // Until the view is laid out the toolkit keeps the request and scrolls
    // when it first validates the rows.
    view_.scroll_to_row(path, 0.0);
}

std::ptrdiff_t ResultTableBase::selectedIndex() const
{
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!model_
        || !gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view_.gobj()), &model,
                                            &iter))
        return -1;
    return rowModelIndex(model_, &iter);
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

GtkCellRenderer* rendererOf(Gtk::TreeViewColumn& column)
{
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column.gobj()));
    GtkCellRenderer* renderer = GTK_CELL_RENDERER(cells->data);
    g_list_free(cells);
    return renderer;
}

int textWidth(Gtk::TreeView& view, GtkCellRenderer* renderer, const std::string& text)
{
    g_object_set(renderer, "text", text.c_str(), nullptr);
    int width = 0, height = 0;
    gtk_cell_renderer_get_size(renderer, GTK_WIDGET(view.gobj()), nullptr, nullptr, nullptr,
                               &width, &height);
    return width;
}

// Digits may differ in width: measure every text with its digits replaced
// by the widest one.
char widestDigit(Gtk::TreeView& view, GtkCellRenderer* renderer)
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

void ResultTableBase::fitColumns(const std::vector<ColumnExtent>& extents)
{
    const std::vector<Gtk::TreeViewColumn*> columns = view_.get_columns();
    // Bold text is the wider. Drawing sets each cell's weight from its row,
    // so the renderers are set to bold anew for measuring.
    if (hasWeight())
        for (Gtk::TreeViewColumn* column : columns)
            g_object_set(rendererOf(*column), "weight", int(PANGO_WEIGHT_BOLD), nullptr);
    if (headerWidths_.empty()) {
        // What depends only on the style is measured once: the headers with
        // their sort arrows, the widest digit, the cell padding.
        for (Gtk::TreeViewColumn* column : columns)
            headerWidths_.push_back(headerWidth(*column));
        widestDigit_ = widestDigit(view_, rendererOf(*columns.front()));
        int focusLineWidth = 0, horizontalSeparator = 0;
        gtk_widget_style_get(GTK_WIDGET(view_.gobj()), "focus-line-width", &focusLineWidth,
                             "horizontal-separator", &horizontalSeparator, nullptr);
        // As the toolkit sizes a cell: the renderer's size, a focus line on
        // either side and the view's column separator.
        cellPadding_ = 2 * focusLineWidth + horizontalSeparator;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        int width = headerWidths_[i];
        if (i < extents.size())
            for (std::string text : extents[i].widestCandidates()) {
                for (char& c : text)
                    if (c >= '0' && c <= '9')
                        c = widestDigit_;
                width = std::max(width, textWidth(view_, rendererOf(*columns[i]), text)
                                            + cellPadding_);
            }
        if (columns[i]->get_fixed_width() != width)  // a new width relayouts the view
            columns[i]->set_fixed_width(width);
    }
}

// Runs after the toolkit's own reaction to a header click and decides the
// final sort: a click on the column sorted last flips the stored direction,
// a click on another column sorts it ascending. The stored column and
// direction outlive the adapter, which each search replaces. Before the
// first search there is no adapter and the click changes nothing.
void ResultTableBase::ColumnClicked(Gtk::TreeViewColumn* column)
{
    if (!searched_)
        return;
    const int clicked = column->get_sort_column_id();
    if (clicked == sortColumn_) {
        sortOrder_ = sortOrder_ == Gtk::SORT_ASCENDING ? Gtk::SORT_DESCENDING : Gtk::SORT_ASCENDING;
        column->set_sort_order(sortOrder_);
    } else {
        sortColumn_ = clicked;
        sortOrder_ = Gtk::SORT_ASCENDING;
    }
    column->set_sort_indicator(true);
    const bool selectedInView = selectedRowInView();
    GtkTreeSortable* sortable = GTK_TREE_SORTABLE(model_);
    gtk_tree_sortable_set_sort_column_id(sortable, sortColumn_, static_cast<GtkSortType>(sortOrder_));
    gtk_tree_sortable_sort_column_changed(sortable);
    // The toolkit set a sort of its own first; the rows are sorted once,
    // by this one.
    rowModelSort(model_);
    // The row the user was looking at stays in sight.
    if (selectedInView)
        if (const Gtk::TreeModel::iterator selected = view_.get_selection()->get_selected())
            gtk_tree_view_scroll_to_cell(view_.gobj(), view_.get_model()->get_path(selected).gobj(),
                                         nullptr, FALSE, 0, 0);
}

bool ResultTableBase::selectedRowInView()
{
    const Gtk::TreeModel::iterator selected = view_.get_selection()->get_selected();
    Gtk::TreeModel::Path first, last;
    if (!selected || !view_.get_visible_range(first, last))
        return false;
    const int row = view_.get_model()->get_path(selected)[0];
    return first[0] <= row && row <= last[0];
}

void ResultTableBase::addMenuItem(Gtk::MenuItem& item, const char* name,
                                  std::function<bool()> sensitive)
{
    item.set_name(name);
    menu_.append(item);
    item.show();
    menuItems_.emplace_back(&item, std::move(sensitive));
}

// The row's cell texts as the view shows them, tab-separated, to the
// CLIPBOARD selection.
void ResultTableBase::copySelectedRow()
{
    const Gtk::TreeModel::iterator selected = view_.get_selection()->get_selected();
    if (!selected)
        return;
    std::string text;
    bool first = true;
    for (Gtk::TreeViewColumn* column : view_.get_columns()) {
        column->cell_set_cell_data(view_.get_model(), selected, false, false);
        gchar* cell = nullptr;
        g_object_get(rendererOf(*column), "text", &cell, nullptr);
        if (!first)
            text += '\t';
        first = false;
        text += cell ? cell : "";
        g_free(cell);
    }
    Gtk::Clipboard::get()->set_text(text);
}

bool ResultTableBase::OnViewKeyPressEvent(GdkEventKey* event)
{
    if (!isControlShortcut(event, GDK_KEY_c))
        return false;
    copySelectedRow();
    return true;
}

bool ResultTableBase::OnViewButtonPressEvent(GdkEventButton* event)
{
    if (event->type != GDK_BUTTON_PRESS || event->button != 3)
        return false;
    // As in a file manager, the row under the pointer is selected first.
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    int cellX = 0, cellY = 0;
    if (view_.get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path,
                              column, cellX, cellY))
        view_.set_cursor(path);
    popupMenu(event->button, event->time, false);
    return true;
}

bool ResultTableBase::OnViewPopupMenu()
{
    // The Menu key or Shift+F10.
    popupMenu(0, gtk_get_current_event_time(), true);
    return true;
}

namespace {

// Keeps the menu inside the screen, next to the cursor row of the view.
void placeAtCursorRow(Gtk::TreeView& view, int& x, int& y, bool& pushIn)
{
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    view.get_cursor(path, column);
    Gdk::Rectangle cell;
    if (path)
        view.get_cell_area(path, *view.get_column(0), cell);
    view.get_bin_window()->get_origin(x, y);
    x += cell.get_x() + cell.get_width() / 2;
    y += cell.get_y() + cell.get_height();
    pushIn = true;
}

} // namespace

void ResultTableBase::popupMenu(guint button, guint32 time, bool atCursor)
{
    const bool selected = view_.get_selection()->count_selected_rows() > 0;
    copyRow_.set_sensitive(selected);
    for (auto& [item, sensitive] : menuItems_)
        item->set_sensitive(selected && sensitive());
    if (atCursor)
        menu_.popup(sigc::bind<0>(sigc::ptr_fun(&placeAtCursorRow), sigc::ref(view_)), button,
                    time);
    else
        menu_.popup(button, time);
}
