#include "type_ahead.h"

#include "app/text/cell_match.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace {

// A row matches when the text it shows in the search column starts with
// the typed text. The toolkit's own comparison case-folds the whole typed
// text again for every row; this one neither allocates nor folds per row.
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

void useTypeAheadSearch(Gtk::TreeView& view)
{
    gtk_tree_view_set_search_equal_func(view.gobj(), searchEqual, nullptr, nullptr);
    gtk_tree_view_set_search_position_func(view.gobj(), placeSearchBox, nullptr, nullptr);
}
