// The real window under a stream of seeded random input through the X
// server: typing, long pastes, Enter, Tab, clicks on rows and headers,
// context menus, Ctrl+C, SJW and Oversampling, tab switches and
// "Berechnen" on typical and on every candidate. After each event the
// window must answer a window manager's _NET_WM_PING within five seconds;
// any toolkit warning or critical ends the test.
//
// VARNOLT_RANDOM_SEED replays a seed (the test prints the one it used);
// VARNOLT_RANDOM_EVENTS sets how many events it sends.

#include "app/main_window.h"
#include "gui_support.h"
#include "x_input.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/expander.h>
#include <gtkmm/notebook.h>
#include <gtkmm/spinbutton.h>
// Xlib last: its macros clash with names in the toolkit's C++ headers.
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A second connection to the X server, as a window manager has: it sends
// the ping and sees the answer, which the toolkit sends to the root window.
class WindowManager {
public:
    // Opens its own connection, separate from the toolkit's. Events sent to the root window with
    // the substructure mask reach this connection through the mask selected here.
    WindowManager() : display_(XOpenDisplay(nullptr))
    {
        if (!display_)
            throw std::runtime_error("no X display");
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        ping_ = XInternAtom(display_, "_NET_WM_PING", False);
    }
    // The connection is owned by this object and closed with it.
    ~WindowManager() { XCloseDisplay(display_); }

    // Pings the window and runs the toolkit until it answers; the seconds
    // it took, or a negative number after the limit. Between the toolkit's
    // events it sleeps on both X connections, so that waiting costs no CPU.
    double ping(unsigned long window, double limitSeconds)
    {
        // Every ping carries a new stamp, so a late answer to an earlier ping is not taken for
        // this one.
        const long stamp = ++stamp_;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols_;
        event.xclient.format = 32;
        // l[0] is the ping atom, l[1] the stamp in the timestamp slot and l[2] the window, as
        // _NET_WM_PING lays them out.
        event.xclient.data.l[0] = static_cast<long>(ping_);
        event.xclient.data.l[1] = stamp;
        event.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
        const auto start = Clock::now();
        // The toolkit's own connection, watched next to the manager's so that either one waking up
        // ends the sleep.
        Display* toolkit = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        while (std::chrono::duration<double>(Clock::now() - start).count() < limitSeconds) {
            // Runs every event the toolkit has ready without blocking; this is how the window gets
            // to handle the ping at all.
            while (gtk_events_pending())
                gtk_main_iteration_do(FALSE);
            // Sleeps only when no event is queued on the manager's connection. poll returns early
            // when either socket becomes readable.
            if (!XPending(display_)) {
                // At most 10 ms, for the toolkit's timers.
                pollfd connections[] = {{ConnectionNumber(display_), POLLIN, 0},
                                        {ConnectionNumber(toolkit), POLLIN, 0}};
                poll(connections, 2, 10);
            }
            // Every queued event is consumed. Anything other than the matching answer, such as
            // structure notifications from the root, is dropped.
            while (XPending(display_)) {
                XEvent reply;
                XNextEvent(display_, &reply);
                if (reply.type == ClientMessage && reply.xclient.message_type == protocols_
                    && static_cast<Atom>(reply.xclient.data.l[0]) == ping_
                    && reply.xclient.data.l[1] == stamp)
                    return std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        // Returned when the limit ran out without a matching answer.
        return -1;
    }

private:
    Display* display_;
    Atom protocols_ = 0, ping_ = 0;
    // Counts the pings sent, so the stamps run 1, 2, 3 and so on.
    long stamp_ = 0;
};

// The root-window position of a point inside a widget.
void screenPoint(Gtk::Widget& widget, double fx, double fy, int& x, int& y)
{
    // fx and fy are fractions of the allocation. Scaling by size minus one keeps 1.0 on the last
    // pixel: a width of 100 with fx 0.5 gives 49.
    const Gtk::Allocation area = widget.get_allocation();
    int originX = 0, originY = 0;
    // The origin is in root-window coordinates and belongs to the GdkWindow the widget draws in,
    // which may be its parent's.
    widget.get_window()->get_origin(originX, originY);
    x = originX + static_cast<int>(fx * (area.get_width() - 1));
    y = originY + static_cast<int>(fy * (area.get_height() - 1));
    // A widget without a window of its own lies at its allocation in its
    // parent's window.
    if (!widget.get_has_window()) {
        x += area.get_x();
        y += area.get_y();
    }
}

// Moves first so the press and release land on the point; each pointer call is synced with the
// server.
void click(int x, int y, unsigned button = 1)
{
    movePointer(x, y);
    pointerButton(button, true);
    pointerButton(button, false);
}

void clickWidget(Gtk::Widget& widget, double fx = 0.5, double fy = 0.5, unsigned button = 1)
{
    // An unmapped widget has no place on screen, so the event is skipped rather than sent to
    // whatever lies at a stale position.
    if (!widget.get_mapped())
        return;
    int x = 0, y = 0;
    screenPoint(widget, fx, fy, x, y);
    click(x, y, button);
}

void typeText(const std::string& text)
{
    for (char c : text) {
        // Each byte serves as its keysym, which for printable ASCII is the keysym X defines for
        // that character.
        const unsigned long keysym = c == ' ' ? XK_space : static_cast<unsigned char>(c);
        strokeKey(keysym);
    }
}

class RandomInput {
public:
    // The engine is seeded once, so the same seed gives the same sequence of choices.
    RandomInput(MainWindow& window, std::uint64_t seed) : window_(window), engine_(seed) {}

    // One random event; returns what it was, for the log of a failure.
    std::string next()
    {
        // pick(22) gives 0 to 21. Cases 0 to 20 are listed and 21 falls to the default, so typing,
        // left clicks and right clicks on rows come twice as often as each single-case event.
        switch (pick(22)) {
        case 0: case 1: return typeInto(input());
        case 2: return pasteInto(input());
        case 3: strokeKey(XK_Return); return "Enter";
        case 4: strokeKey(pick(2) ? XK_Tab : XK_ISO_Left_Tab); return "Tab";
        case 5: case 6: return clickRow(3);
        case 7: case 8: return clickRow(1);
        case 9: return clickHeader();
        case 10: return contextMenuKey();
        case 11: strokeKey(XK_c, {true}); return "Ctrl+C";
        case 12: return sjw();
        case 13: clickWidget(widget<Gtk::CheckButton>(window_, "checkbutton1")); return "Oversampling";
        case 14: return switchTab();
        case 15: return calculate(pick(8) == 0);
        case 16: strokeKey(XK_Escape); return "Escape";
        case 17: return typeIntoTable();
        case 18: strokeKey(XK_b, {false, true}); return "Alt+B";
        case 19: return bus();
        case 20: return nodes();
        default: strokeKey(pick(2) ? XK_Down : XK_Up); return "arrow";
        }
    }

private:
    // Reduces the 64-bit output modulo n, giving 0 to n-1; for example pick(6) gives an index into
    // the six entry names. n must be positive.
    int pick(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }

    // One of the inputs; the bus's only while their expander is open.
    Gtk::Entry& input()
    {
        static const char* names[] = {"entry_fcpu",       "entry_uart",       "entry_can",
                                      "entry_bus_length", "entry_node_delay", "entry_clock_accuracy"};
        return widget<Gtk::Entry>(window_, names[pick(6)]);
    }

    std::string bus()
    {
        // Clicked at a tenth of its width and half its height.
        clickWidget(widget<Gtk::Expander>(window_, "expander_bus"), 0.1, 0.5);
        return "Bus expander";
    }

    std::string nodes()
    {
        // Adds a node two times in three and removes one otherwise.
        const bool add = pick(3) != 0;
        clickWidget(widget<Gtk::Button>(window_, add ? "button_add_node" : "button_remove_node"));
        return add ? "Knoten hinzufügen" : "Entfernen";
    }

    std::string randomText(std::size_t length)
    {
        // Seventeen pieces, matching pick(17). Whole pieces are appended, so the text can exceed
        // length: asking for 1 and drawing "inf" gives 3 characters.
        static const std::string pieces[] = {"0", "1", "5", "9", "16", "000", ".", ",", "-", "e",
                                             " ", "x", "inf", "nan", "\u00A0", "\u202F", "'"};
        std::string text;
        while (text.size() < length)
            text += pieces[pick(17)];
        return text;
    }

    std::string typeInto(Gtk::Entry& entry)
    {
        clickWidget(entry);
        static const char* typed[] = {"16000000", "9600", "500", "-16000000", "1e3", "abc", "0",
                                      "12.5", "1,5", "83333"};
        // Two times in three a value from the list; otherwise a fixed mixed string.
        const std::string text = pick(3) ? typed[pick(10)] : "x1-.,";
        typeText(text);
        return "type '" + text + "' into " + entry.get_name();
    }

    std::string pasteInto(Gtk::Entry& entry)
    {
        clickWidget(entry);
        // One paste in four is 10000 characters long; the rest are 1 to 200.
        const std::size_t length = pick(4) == 0 ? 10000 : 1 + pick(200);
        Gtk::Clipboard::get()->set_text(randomText(length));
        settle();
        strokeKey(XK_v, {true});
        return "paste " + std::to_string(length) + " characters into " + entry.get_name();
    }

    Gtk::TreeView& currentView()
    {
        static const char* views[] = {"treeview1", "treeview2", "treeview3"};
        // The notebook's current page indexes the views array, so the pages are taken in the order
        // treeview1, treeview2, treeview3.
        const int page = widget<Gtk::Notebook>(window_, "notebook1").get_current_page();
        return widget<Gtk::TreeView>(window_, views[page]);
    }

    std::string contextMenuKey()
    {
        if (pick(2)) {
            strokeKey(XK_Menu);
            return "Menu";
        }
        strokeKey(XK_F10, {false, false, true});
        return "Shift+F10";
    }

    std::string clickRow(unsigned button)
    {
        Gtk::TreeView& view = currentView();
        Gtk::TreeModel::Path first, last;
        // get_visible_range fails when no row is shown, for example on an empty table.
        if (!view.get_mapped() || !view.get_visible_range(first, last))
            return "no row to click";
        Gtk::TreeModel::Path path;
        // A row from the visible range, inclusive: with first 3 and last 7, 3 + pick(5) gives 3 to
        // 7. Only the top index is used because the tables are flat lists.
        path.push_back(first[0] + pick(last[0] - first[0] + 1));
        Gdk::Rectangle cell;
        // get_cell_area gives coordinates in the bin window, below the headers, so the bin
        // window's origin is added rather than the view's.
        view.get_cell_area(path, *view.get_column(pick(view.get_columns().size())), cell);
        int x = 0, y = 0;
        view.get_bin_window()->get_origin(x, y);
        click(x + cell.get_x() + cell.get_width() / 2, y + cell.get_y() + cell.get_height() / 2,
              button);
        return (button == 3 ? "right click on row " : "click on row ") + std::to_string(path[0]);
    }

    std::string clickHeader()
    {
        Gtk::TreeView& view = currentView();
        const int column = pick(view.get_columns().size());
        // The header button is reached through the column's C struct. clickWidget skips it while
        // it is unmapped, for example when headers are hidden.
        clickWidget(*Glib::wrap(view.get_column(column)->gobj()->button));
        return "click on header " + std::to_string(column) + " of " + view.get_name();
    }

    std::string sjw()
    {
        auto& spin = widget<Gtk::SpinButton>(window_, "spinbutton1");
        // The arrows are at the right end: up in the upper half.
        const bool up = pick(2);
        // Clicked at 0.97 of the width, on the arrows.
        clickWidget(spin, 0.97, up ? 0.25 : 0.75);
        return up ? "SJW up" : "SJW down";
    }

    std::string switchTab()
    {
        static const char* tabs[] = {"label5", "can_table", "label_network_tab"};
        const int tab = pick(3);
        clickWidget(widget<Gtk::Label>(window_, tabs[tab]));
        return std::string(tabs[tab]) + " tab";
    }

    std::string calculate(bool everyCandidate)
    {
        // For every candidate, the three values are typed with a leading minus; otherwise they are
        // typed as they are.
        const char* texts[] = {everyCandidate ? "-16000000" : "16000000",
                               everyCandidate ? "-9600" : "9600", everyCandidate ? "-500" : "500"};
        const char* names[] = {"entry_fcpu", "entry_uart", "entry_can"};
        for (int i = 0; i < 3; ++i) {
            Gtk::Entry& entry = widget<Gtk::Entry>(window_, names[i]);
            clickWidget(entry);
            strokeKey(XK_a, {true});  // select all, typed over
            typeText(texts[i]);
        }
        clickWidget(widget<Gtk::Button>(window_, "button1"));
        return everyCandidate ? "Berechnen on every candidate" : "Berechnen, typical";
    }

    std::string typeIntoTable()
    {
        Gtk::TreeView& view = currentView();
        // Typing only happens while the table has the focus, so the keys cannot land in some other
        // widget.
        if (!view.has_focus())
            return "type into table: not focused";
        // Pieces can be longer than one character, so only the first byte is kept: "inf" becomes
        // "i".
        const std::string text = randomText(1).substr(0, 1);
        typeText(text);
        return "type '" + text + "' into " + view.get_name();
    }

    // A reference, so the window must outlive this object.
    MainWindow& window_;
    std::mt19937_64 engine_;
};

std::uint64_t seedToUse()
{
    // strtoull with base 10; text that is not a number gives seed 0.
    if (const char* given = std::getenv("VARNOLT_RANDOM_SEED"))
        return std::strtoull(given, nullptr, 10);
    // The fixed seed used when none is given, so plain runs repeat the same sequence.
    return 20261216;
}

int eventCount()
{
    // atoi gives 0 for text that is not a number; 0 or a negative count sends no events.
    if (const char* given = std::getenv("VARNOLT_RANDOM_EVENTS"))
        return std::atoi(given);
    return 1000;
}

TEST(RandomInput, TheWindowKeepsAnsweringAWindowManager)
{
    const std::uint64_t seed = seedToUse();
    // The seed is printed and flushed before any event, so it appears in the log even if the test
    // aborts.
    std::printf("random input: seed %llu (replay with VARNOLT_RANDOM_SEED=%llu)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    std::fflush(stdout);

    MainWindow window;
    settle();
    // Focus is set directly on the toplevel's X window, so the synthetic keys reach it even
    // without a window manager.
    const unsigned long xid = GDK_WINDOW_XID(window.get_window()->gobj());
    XSetInputFocus(GDK_WINDOW_XDISPLAY(window.get_window()->gobj()), xid, RevertToParent,
                   CurrentTime);
    settle();
    WindowManager manager;
    RandomInput input(window, seed);
    const auto start = Clock::now();
    double slowest = 0;
    // Holds the last eight events, the ones printed when a ping goes unanswered.
    std::vector<std::string> recent;
    const int events = eventCount();
    for (int i = 0; i < events; ++i) {
        const std::string what = input.next();
        recent.push_back(what);
        if (recent.size() > 8)
            recent.erase(recent.begin());
        // Pinged after every event with a five-second limit; a negative result means no answer
        // came.
        const double answered = manager.ping(xid, 5.0);
        if (answered < 0) {
            std::string log;
            for (const std::string& line : recent)
                log += "\n  " + line;
            // FAIL ends the test here, so one hang is reported with the events that led up to it.
            FAIL() << "no answer to a ping within 5 s after event " << i << " (seed " << seed
                   << "), the last events:" << log;
        }
        slowest = std::max(slowest, answered);
        // Settles after the answer, so the next event starts from a quiet window.
        settle();
    }
    std::printf("random input: %d events in %.1f s; the slowest answer to a ping %.2f s\n", events,
                std::chrono::duration<double>(Clock::now() - start).count(), slowest);
}

} // namespace
