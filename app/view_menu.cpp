#include "view_menu.h"

#include <gtk/gtk.h>

ViewMenu::ViewMenu(Gtk::TreeView& view, const char* menuName) : view_(view)
{
    menu_.set_name(menuName);
    gtk_menu_attach_to_widget(menu_.gobj(), GTK_WIDGET(view_.gobj()), nullptr);
    // Before the view's own handler, which would take the right click for
    // a plain selection.
    view_.signal_button_press_event().connect(sigc::mem_fun(*this, &ViewMenu::onButtonPress),
                                              false);
    view_.signal_popup_menu().connect(sigc::mem_fun(*this, &ViewMenu::onPopupMenu));
}

void ViewMenu::addItem(const char* label, const char* name, std::function<bool()> sensitive,
                       std::function<void()> activate)
{
    auto* item = Gtk::manage(new Gtk::MenuItem(label));
    item->set_name(name);
    item->signal_activate().connect(std::move(activate));
    menu_.append(*item);
    item->show();
    items_.emplace_back(item, std::move(sensitive));
}

bool ViewMenu::onButtonPress(GdkEventButton* event)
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
    popup(event->button, event->time, false);
    return true;
}

bool ViewMenu::onPopupMenu()
{
    // The Menu key or Shift+F10.
    popup(0, gtk_get_current_event_time(), true);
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

void ViewMenu::popup(guint button, guint32 time, bool atCursor)
{
    for (auto& [item, sensitive] : items_)
        item->set_sensitive(sensitive());
    if (atCursor)
        menu_.popup(sigc::bind<0>(sigc::ptr_fun(&placeAtCursorRow), sigc::ref(view_)), button,
                    time);
    else
        menu_.popup(button, time);
}
