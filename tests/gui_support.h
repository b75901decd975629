#pragma once

// Helpers for driving the real main window: widgets are found by their
// widget names, events are pumped until the toolkit is idle.

#include <gtk/gtk.h>
#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

Gtk::Widget* findByName(Gtk::Widget& root, const std::string& name);

template <class WidgetType>
WidgetType& widget(Gtk::Widget& root, const std::string& name)
{
    auto* found = dynamic_cast<WidgetType*>(findByName(root, name));
    if (!found)
        throw std::runtime_error("no widget named " + name + " of the wanted type");
    return *found;
}

// Runs the main loop until no event is pending.
void pump();

// Until the toolkit and the X server have nothing left to do.
void settle();

// Runs the main loop, does the action from inside it, and tells whether
// the action made the loop return (within five seconds).
bool quitsTheMainLoop(const std::function<void()>& action);

// One displayed row, every model column as a double (integers and
// booleans convert exactly), hidden columns included.
using Row = std::vector<double>;

// The rows the view shows, in the order it shows them.
std::vector<Row> shownRows(Gtk::TreeView& view);

// The view's column with that title, as a test names it; fails the test
// where there is none.
int columnTitled(Gtk::TreeView& view, const std::string& title);

// The text the toolkit shows for one cell of the given view row.
std::string cellText(Gtk::TreeView& view, int row, int column);

// Whether the toolkit draws that cell sensitive (not greyed out).
bool cellSensitive(Gtk::TreeView& view, int row, int column);

// The font weight the toolkit draws that cell with (400 normal, 700 bold).
int cellWeight(Gtk::TreeView& view, int row, int column);

// The first row the view shows in its visible area; -1 for none.
int topVisibleRow(Gtk::TreeView& view);

// Whether the row is the first the view shows, or as near the top as the
// end of the list allows: then the last row is in view.
bool shownAtTheTop(Gtk::TreeView& view, int row);

// The view row the cursor is on; -1 for none.
int cursorRow(Gtk::TreeView& view);

// Fills the three inputs and presses "Berechnen".
void calculate(Gtk::Widget& window, const std::string& fcpu, const std::string& uart,
               const std::string& can);

// A key pressed and released while the widget has the focus, delivered
// through its toplevel window as the X server delivers it.
void pressKey(Gtk::Widget& focus, unsigned keyval, unsigned modifiers = 0);

// The entry of the type-ahead search box the toolkit shows while a view is
// searched; null when none is open.
GtkEntry* openSearchEntry();

// Activates the item of the view's context menu with that widget name,
// without opening the menu.
void activateViewMenuItem(Gtk::TreeView& view, const char* name);

// Puts the cursor on the view's row, as a click on it does.
void selectRow(Gtk::TreeView& view, int row);

// The pixels the view shows on screen, headers and rows, as the X server
// has them.
std::vector<guchar> shownPixels(Gtk::TreeView& view);

// Whether the view draws what a full redraw of its rows draws.
bool drawnAsAFullRedraw(Gtk::TreeView& view);

// That the row is at the top of the view (shownAtTheTop) and the view
// draws what a full redraw draws; step names the check in a failure.
void expectShownAtTheTopAndDrawn(Gtk::TreeView& view, int row, const std::string& step);
