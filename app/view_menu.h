#pragma once

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/treeview.h>

#include <functional>
#include <utility>
#include <vector>

// A view's context menu, as desktop tables have it: a right click selects
// the row under the pointer and opens the menu there, the Menu key and
// Shift+F10 open it at the cursor row. Each item's sensitive() decides,
// each time the menu opens, whether it can be chosen.
class ViewMenu {
public:
    ViewMenu(Gtk::TreeView& view, const char* menuName);
    ViewMenu(const ViewMenu&) = delete;
    ViewMenu& operator=(const ViewMenu&) = delete;

    // Adds an item, which the menu owns.
    void addItem(const char* label, const char* name, std::function<bool()> sensitive,
                 std::function<void()> activate);

private:
    bool onButtonPress(GdkEventButton* event);
    bool onPopupMenu();
    void popup(guint button, guint32 time, bool atCursor);

    Gtk::TreeView& view_;
    Gtk::Menu menu_;
    std::vector<std::pair<Gtk::MenuItem*, std::function<bool()>>> items_;
};
