#include "gui_support.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/main.h>

namespace {

struct Search {
    const std::string& name;
    GtkWidget* found;
};

void visit(GtkWidget* widget, gpointer data)
{
    auto* search = static_cast<Search*>(data);
    if (search->found)
        return;
    if (search->name == gtk_widget_get_name(widget)) {
        search->found = widget;
        return;
    }
    // forall, not foreach: notebook tab labels are internal children.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), visit, data);
}

} // namespace

Gtk::Widget* findByName(Gtk::Widget& root, const std::string& name)
{
    Search search{name, nullptr};
    visit(root.gobj(), &search);
    return search.found ? Glib::wrap(search.found) : nullptr;
}

void pump()
{
    while (Gtk::Main::events_pending())
        Gtk::Main::iteration(false);
}

void settle()
{
    pump();
    gdk_display_sync(gdk_display_get_default());
    pump();
}

bool quitsTheMainLoop(const std::function<void()>& action)
{
    bool quit = false;
    Glib::signal_idle().connect_once([&] {
        action();
        quit = true;
    });
    // Should the action not quit the loop, this ends it.
    sigc::connection guard = Glib::signal_timeout().connect(
        [&] {
            quit = false;
            Gtk::Main::quit();
            return false;
        },
        5000);
    Gtk::Main::run();
    guard.disconnect();
    return quit;
}

std::vector<Row> shownRows(Gtk::TreeView& view)
{
    std::vector<Row> rows;
    GtkTreeModel* model = gtk_tree_view_get_model(view.gobj());
    if (!model)
        return rows;
    const int columns = gtk_tree_model_get_n_columns(model);
    GtkTreeIter iter;
    for (bool valid = gtk_tree_model_get_iter_first(model, &iter); valid;
         valid = gtk_tree_model_iter_next(model, &iter)) {
        Row row;
        for (int column = 0; column < columns; ++column) {
            GValue value = G_VALUE_INIT;
            gtk_tree_model_get_value(model, &iter, column, &value);
            row.push_back(G_VALUE_HOLDS_INT(&value)       ? g_value_get_int(&value)
                          : G_VALUE_HOLDS_BOOLEAN(&value) ? g_value_get_boolean(&value)
                                                          : g_value_get_double(&value));
            g_value_unset(&value);
        }
        rows.push_back(row);
    }
    return rows;
}

namespace {

// The column's renderer, set up as the toolkit sets it up to draw the row.
GObject* preparedRenderer(Gtk::TreeView& view, int row, int column)
{
    GtkTreeModel* model = gtk_tree_view_get_model(view.gobj());
    GtkTreeIter iter;
    if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, row))
        throw std::runtime_error("no such row");
    GtkTreeViewColumn* viewColumn = gtk_tree_view_get_column(view.gobj(), column);
    gtk_tree_view_column_cell_set_cell_data(viewColumn, model, &iter, FALSE, FALSE);
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(viewColumn));
    GObject* renderer = G_OBJECT(cells->data);
    g_list_free(cells);
    return renderer;
}

} // namespace

int columnTitled(Gtk::TreeView& view, const std::string& title)
{
    const std::vector<Gtk::TreeViewColumn*> columns = view.get_columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i]->get_title() == title)
            return static_cast<int>(i);
    ADD_FAILURE() << "no column " << title;
    return 0;
}

std::string cellText(Gtk::TreeView& view, int row, int column)
{
    gchar* text = nullptr;
    g_object_get(preparedRenderer(view, row, column), "text", &text, nullptr);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

bool cellSensitive(Gtk::TreeView& view, int row, int column)
{
    gboolean sensitive = FALSE;
    g_object_get(preparedRenderer(view, row, column), "sensitive", &sensitive, nullptr);
    return sensitive;
}

int cellWeight(Gtk::TreeView& view, int row, int column)
{
    int weight = 0;
    g_object_get(preparedRenderer(view, row, column), "weight", &weight, nullptr);
    return weight;
}

int topVisibleRow(Gtk::TreeView& view)
{
    Gtk::TreeModel::Path start, end;
    if (!view.get_visible_range(start, end))
        return -1;
    return start[0];
}

int cursorRow(Gtk::TreeView& view)
{
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    view.get_cursor(path, column);
    return path.empty() ? -1 : path[0];
}

void calculate(Gtk::Widget& window, const std::string& fcpu, const std::string& uart,
               const std::string& can)
{
    widget<Gtk::Entry>(window, "entry_fcpu").set_text(fcpu);
    widget<Gtk::Entry>(window, "entry_uart").set_text(uart);
    widget<Gtk::Entry>(window, "entry_can").set_text(can);
    widget<Gtk::Button>(window, "button1").clicked();
    pump();
}

void pressKey(Gtk::Widget& focus, unsigned keyval, unsigned modifiers)
{
    focus.grab_focus();
    pump();
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (!gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), keyval, &keys, &count))
        throw std::runtime_error("the keyboard map has no key for this keyval");
    // The press may destroy the focus widget (Enter in a cell's editor).
    GdkWindow* window = focus.get_toplevel()->get_window()->gobj();
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.send_event = FALSE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.state = modifiers;
        event->key.keyval = keyval;
        event->key.hardware_keycode = keys[0].keycode;
        event->key.group = keys[0].group;
        event->key.string = g_strdup("");
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    g_free(keys);
    pump();
}

void selectRow(Gtk::TreeView& view, int row)
{
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_set_cursor(view.gobj(), path, nullptr, FALSE);
    gtk_tree_path_free(path);
    pump();
}

namespace {

GtkEntry* entryIn(GtkWidget* widget)
{
    if (GTK_IS_ENTRY(widget))
        return GTK_ENTRY(widget);
    GtkEntry* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child && !found; child = child->next)
            found = entryIn(GTK_WIDGET(child->data));
        g_list_free(children);
    }
    return found;
}

} // namespace

GtkEntry* openSearchEntry()
{
    GList* windows = gtk_window_list_toplevels();
    GtkEntry* found = nullptr;
    for (GList* window = windows; window && !found; window = window->next)
        if (gtk_widget_get_visible(GTK_WIDGET(window->data))
            && gtk_window_get_window_type(GTK_WINDOW(window->data)) == GTK_WINDOW_POPUP)
            found = entryIn(GTK_WIDGET(window->data));
    g_list_free(windows);
    return found;
}

void activateViewMenuItem(Gtk::TreeView& view, const char* name)
{
    GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(view.gobj()));
    if (!menus)
        throw std::runtime_error("the view has no menu");
    Gtk::Widget* item = findByName(*Glib::wrap(GTK_WIDGET(menus->data)), name);
    if (!item)
        throw std::runtime_error(std::string("no menu item ") + name);
    gtk_menu_item_activate(GTK_MENU_ITEM(item->gobj()));
    pump();
}

std::vector<guchar> shownPixels(Gtk::TreeView& view)
{
    gdk_window_process_all_updates();
    settle();
    const Gtk::Allocation size = view.get_allocation();
    GdkPixbuf* pixels = gdk_pixbuf_get_from_drawable(nullptr, GDK_DRAWABLE(view.get_window()->gobj()), nullptr,
                                                     0, 0, 0, 0, size.get_width(), size.get_height());
    const guchar* data = gdk_pixbuf_get_pixels(pixels);
    std::vector<guchar> copy(data, data + gdk_pixbuf_get_rowstride(pixels) * size.get_height());
    g_object_unref(pixels);
    return copy;
}

bool shownAtTheTop(Gtk::TreeView& view, int row)
{
    Gtk::TreeModel::Path first, last;
    if (!view.get_visible_range(first, last))
        return false;
    const int rows = static_cast<int>(view.get_model()->children().size());
    return first[0] == row || (first[0] < row && last[0] == rows - 1);
}

void expectShownAtTheTopAndDrawn(Gtk::TreeView& view, int row, const std::string& step)
{
    ASSERT_GE(row, 0) << step;
    EXPECT_TRUE(shownAtTheTop(view, row)) << step << ": row " << row << ", the top " << topVisibleRow(view);
    EXPECT_TRUE(drawnAsAFullRedraw(view)) << step << ": the rows drawn are not the view's";
}

bool drawnAsAFullRedraw(Gtk::TreeView& view)
{
    const std::vector<guchar> shown = shownPixels(view);
    gdk_window_invalidate_rect(view.get_bin_window()->gobj(), nullptr, TRUE);
    return shown == shownPixels(view);
}
