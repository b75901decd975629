// Copying from the result tables: Ctrl+C and each table's context menu
// copy the selected row as the table shows it; the CAN table's menu also
// copies the register bytes as C. Everything goes to the CLIPBOARD
// selection.

#include "main_window.h"

#include "app/shortcut.h"
#include "calc/can_registers.h"
#include "calc/result_table.h"

#include <gtkmm/clipboard.h>

namespace {

void copySelectedRow(Gtk::TreeView& view)
{
    const Gtk::TreeModel::iterator selected = view.get_selection()->get_selected();
    if (selected)
        Gtk::Clipboard::get()->set_text(shownRowText(view, selected));
}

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

bool MainWindow::OnTreeviewKeyPressEvent(GdkEventKey* event, Gtk::TreeView* view)
{
    if (!isControlShortcut(event, GDK_KEY_c))
        return false;
    copySelectedRow(*view);
    return true;
}

bool MainWindow::OnTreeviewButtonPressEvent(GdkEventButton* event, Gtk::TreeView* view)
{
    if (event->type != GDK_BUTTON_PRESS || event->button != 3)
        return false;
    // As in a file manager, the row under the pointer is selected first.
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    int cellX = 0, cellY = 0;
    if (view->get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path,
                              column, cellX, cellY))
        view->set_cursor(path);
    popupTableMenu(*view, event->button, event->time, false);
    return true;
}

bool MainWindow::OnTreeviewPopupMenu(Gtk::TreeView* view)
{
    // The Menu key or Shift+F10.
    popupTableMenu(*view, 0, gtk_get_current_event_time(), true);
    return true;
}

void MainWindow::popupTableMenu(Gtk::TreeView& view, guint button, guint32 time, bool atCursor)
{
    const Gtk::TreeModel::iterator selected = view.get_selection()->get_selected();
    Gtk::Menu& menu = &view == &treeview2 ? menu_can : menu_uart;
    if (&view == &treeview2) {
        menuitem_copy_row.set_sensitive(bool(selected));
        menuitem_copy_registers.set_sensitive(selected && canSettingAsCOf(*selected));
    } else {
        menuitem_uart_copy_row.set_sensitive(bool(selected));
    }
    if (atCursor)
        menu.popup(sigc::bind<0>(sigc::ptr_fun(&placeAtCursorRow), sigc::ref(view)), button, time);
    else
        menu.popup(button, time);
}

void MainWindow::OnMenuitemCopyRowActivate(Gtk::TreeView* view)
{
    copySelectedRow(*view);
}

void MainWindow::OnMenuitemCopyRegistersActivate()
{
    const Gtk::TreeModel::iterator selected = treeview2.get_selection()->get_selected();
    if (!selected)
        return;
    if (const std::optional<std::string> code = canSettingAsCOf(*selected))
        Gtk::Clipboard::get()->set_text(*code);
}
