// "Berechnen" as the user feels it: from the click until every row is laid
// out and the event queue is empty, next to the floor of what the toolkit
// needs to show the same rows. Each case runs in a process of its own, so
// that its peak resident memory is its own.

#include "app/main_window.h"
#include "app/startup.h"
#include "calc/can/choice.h"
#include "calc/can/columns.h"
#include "calc/can/search.h"
#include "calc/core/result_order.h"
#include "calc/uart/search.h"
#include "calc/uart/table.h"
#include "tests/gui_support.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/main.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treemodelsort.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct InputSet {
    const char* name;
    const char* fcpu;
    const char* uart;
    const char* can;
    int runs;  // timed runs, after one untimed warm-up run
};

// Small cases take milliseconds and get more runs against the noise.
const InputSet kInputSets[] = {
    {"typical", "16000000", "9600", "500", 31},
    {"many rows", "16000000", "300", "125", 15},
    {"all candidates", "-16000000", "-9600", "-500", 5},
};
constexpr int kLargest = 2;

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int rowCount(Gtk::TreeView& view)
{
    return gtk_tree_model_iter_n_children(gtk_tree_view_get_model(view.gobj()), nullptr);
}

long currentRssKiB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The floor: the same rows, already in order, in bare stores shown by bare
// fixed-height views of the same columns, on the same kind of notebook.
class FloorWindow : public Gtk::Window {
public:
    FloorWindow()
    {
        for (int page = 0; page < 2; ++page) {
            auto& view = page == 0 ? uartView : canView;
            const int columns = page == 0 ? 5 : 7;
            for (int i = 0; i < columns; ++i) {
                auto* column = Gtk::manage(new Gtk::TreeViewColumn("column"));
                auto* renderer = Gtk::manage(new Gtk::CellRendererText);
                column->pack_start(*renderer, true);
                column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
                column->set_fixed_width(110);
                view.append_column(*column);
                column->add_attribute(*renderer, "text", i);
            }
            view.set_fixed_height_mode(true);
            auto& scroller = page == 0 ? uartScroller : canScroller;
            scroller.add(view);
            notebook.append_page(scroller, page == 0 ? "UART" : "CAN");
        }
        add(notebook);
        set_default_size(980, 530);
        show_all();
    }

    void show(const std::vector<UartCandidate>& uartRows, std::ptrdiff_t uartOpening,
              const std::vector<CanRow>& canRows, double canRate)
    {
        // The old tables go first, as the program's do.
        gtk_tree_view_set_model(uartView.gobj(), nullptr);
        gtk_tree_view_set_model(canView.gobj(), nullptr);
        GtkListStore* uart = gtk_list_store_new(5, G_TYPE_INT, G_TYPE_INT, G_TYPE_DOUBLE, G_TYPE_DOUBLE,
                                                G_TYPE_DOUBLE);
        for (const auto& r : uartRows)
            gtk_list_store_insert_with_values(uart, nullptr, -1, 0, r.btr, 1, r.brr, 2, r.baud, 3,
                                              r.error, 4, r.tolerance, -1);
        attach(uartView, GTK_TREE_MODEL(uart), uartOpening, true);
        GtkListStore* can = gtk_list_store_new(7, G_TYPE_INT, G_TYPE_INT, G_TYPE_INT, G_TYPE_INT,
                                               G_TYPE_DOUBLE, G_TYPE_DOUBLE, G_TYPE_DOUBLE);
        // The register values as the table's columns give them.
        const std::vector<TableColumn<CanRow>>& columns = canColumns();
        for (const auto& r : canRows)
            gtk_list_store_insert_with_values(can, nullptr, -1, 0, int(columns[0].value(r)), 1,
                                              int(columns[1].value(r)), 2, int(columns[2].value(r)), 3,
                                              int(columns[3].value(r)), 4, r.rate, 5, r.error, 6, r.samplePoint, -1);
        attach(canView, GTK_TREE_MODEL(can), recommendedCanRow(canRows, canRate), true);
    }

private:
    // Shown through a sorting wrapper and opened at the given row (the
    // CAN table's selected), as the program shows its tables.
    static void attach(Gtk::TreeView& view, GtkTreeModel* store, std::ptrdiff_t best, bool select)
    {
        GtkTreeModel* sorted = gtk_tree_model_sort_new_with_model(store);
        gtk_tree_view_set_model(view.gobj(), sorted);
        g_object_unref(sorted);
        g_object_unref(store);
        if (best < 0)
            return;
        GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(best), -1);
        if (select)
            gtk_tree_view_set_cursor(view.gobj(), path, nullptr, FALSE);
        gtk_tree_view_scroll_to_cell(view.gobj(), path, nullptr, TRUE, 0, 0);
        gtk_tree_path_free(path);
    }

    Gtk::Notebook notebook;
    Gtk::ScrolledWindow uartScroller, canScroller;
    Gtk::TreeView uartView, canView;
};

// One measurement in this (child) process; prints "key value" lines.
void runCase(const std::string& mode, int setIndex)
{
    const InputSet& set = kInputSets[setIndex];
    int argc = 0;
    char** argv = nullptr;
    Gtk::Main kit(argc, argv);
    const double fcpu = std::atof(set.fcpu), uart = std::atof(set.uart), can = std::atof(set.can);
    // The program's process is set up as the program sets it up; the floor
    // runs as the toolkit runs on its own.
    if (mode.rfind("floor") == std::string::npos)
        keepLargeBlocksMapped();
    // "app" and "floor" time the set's runs; the memory modes "mem-app" and
    // "mem-floor" make one press, "mem-app-N", "mem-floor-N" and "rss-app-N"
    // make N.
    std::string kind = mode;
    int presses = 1;
    const std::size_t dash = mode.rfind('-');
    if (dash != std::string::npos && std::isdigit(static_cast<unsigned char>(mode[dash + 1]))) {
        kind = mode.substr(0, dash);
        presses = std::atoi(mode.c_str() + dash + 1);
    }
    const bool memory = kind != "app" && kind != "floor";
    const int runs = memory ? presses : set.runs + 1;
    std::vector<double> times;
    // Per header click after a fresh search: "BTR", then "BAUD" twice.
    std::vector<double> clicks[3];

    if (kind == "search") {
        // The type-ahead search over every row: a typed key that opens the
        // search box, then pastes of 1,000 and 10,000 characters into it;
        // none matches a row, so each runs through the whole table.
        MainWindow window;
        settle();
        calculate(window, set.fcpu, set.uart, set.can);
        settle();
        auto& view = widget<Gtk::TreeView>(window, "treeview1");
        double start = nowMs();
        pressKey(view, GDK_KEY_7);
        settle();
        std::printf("search key %.1f\n", nowMs() - start);
        GtkEntry* entry = openSearchEntry();
        if (!entry)
            std::exit(1);
        for (int length : {1000, 10000}) {
            gtk_editable_delete_text(GTK_EDITABLE(entry), 0, -1);
            settle();
            const std::string text(length, '7');
            start = nowMs();
            int position = 0;
            gtk_editable_insert_text(GTK_EDITABLE(entry), text.c_str(), length, &position);
            settle();
            std::printf("search paste %d %.1f\n", length, nowMs() - start);
        }
        return;
    }

    if (kind == "nodes") {
        // "Knoten hinzufügen" on the Netz page with N nodes listed: the
        // median of 21 adds, each until the window is idle again.
        MainWindow window;
        widget<Gtk::Notebook>(window, "notebook1").set_current_page(2);
        settle();
        auto& add = widget<Gtk::Button>(window, "button_add_node");
        for (int node = 0; node < presses; ++node)
            add.clicked();
        settle();
        for (int run = 0; run < 21; ++run) {
            const double start = nowMs();
            add.clicked();
            settle();
            times.push_back(nowMs() - start);
        }
        std::printf("time %.2f\n", median(times));
        return;
    }

    if (kind == "app" || kind == "mem-app" || kind == "rss-app") {
        MainWindow window;
        settle();
        for (int run = 0; run < runs; ++run) {
            const double start = nowMs();
            calculate(window, set.fcpu, set.uart, set.can);
            settle();
            if (memory || run > 0)
                times.push_back(nowMs() - start);
            if (!memory && setIndex == kLargest && run > 0) {
                auto& view = widget<Gtk::TreeView>(window, "treeview1");
                const int columns[3] = {0, 2, 2};
                for (int click = 0; click < 3; ++click) {
                    const double clickStart = nowMs();
                    view.get_column(columns[click])->clicked();
                    settle();
                    clicks[click].push_back(nowMs() - clickStart);
                }
            }
        }
        // Counted without copying the rows, which would add to the peak.
        std::printf("rows %d %d\n", rowCount(widget<Gtk::TreeView>(window, "treeview1")),
                    rowCount(widget<Gtk::TreeView>(window, "treeview2")));
    } else {
        FloorWindow window;
        settle();
        const SearchTable<UartCandidate> uartRows = uartTable(fcpu, uart);
        auto canRows = searchCan(ownCanFamily(), fcpu, can);
        orderByError(canRows);
        for (int run = 0; run < runs; ++run) {
            const double start = nowMs();
            window.show(uartRows.rows, uartRows.opening, canRows, can);
            settle();
            if (memory || run > 0)
                times.push_back(nowMs() - start);
        }
    }
    std::printf("time %.1f\n", median(times));
    if (!clicks[0].empty())
        std::printf("clicks %.1f %.1f %.1f\n", median(clicks[0]), median(clicks[1]),
                    median(clicks[2]));
    std::printf("peak %ld\n", peakRssKiB());
    std::printf("rss %ld\n", currentRssKiB());
}

struct Result {
    double time = 0;
    double searchKey = 0, searchPaste1000 = 0, searchPaste10000 = 0;
    double clicks[3] = {0, 0, 0};
    long peakKiB = 0;
    long rssKiB = 0;
    int uartRows = 0, canRows = 0;
};

Result measure(const char* self, const std::string& mode, int setIndex)
{
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(self, self, "--child", mode.c_str(), std::to_string(setIndex).c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "case %s %d failed\n", mode.c_str(), setIndex);
        std::exit(1);
    }
    Result result;
    for (const char* line = text.c_str(); *line; line = std::strchr(line, '\n') + 1) {
        std::sscanf(line, "time %lf", &result.time);
        std::sscanf(line, "search key %lf", &result.searchKey);
        int length = 0;
        double pasteMs = 0;
        if (std::sscanf(line, "search paste %d %lf", &length, &pasteMs) == 2)
            (length == 1000 ? result.searchPaste1000 : result.searchPaste10000) = pasteMs;
        std::sscanf(line, "clicks %lf %lf %lf", &result.clicks[0], &result.clicks[1],
                    &result.clicks[2]);
        std::sscanf(line, "peak %ld", &result.peakKiB);
        std::sscanf(line, "rss %ld", &result.rssKiB);
        std::sscanf(line, "rows %d %d", &result.uartRows, &result.canRows);
        if (!std::strchr(line, '\n'))
            break;
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--child") {
        runCase(argv[2], std::atoi(argv[3]));
        return 0;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "window_bench needs an X display (run it under xvfb-run)\n");
        return 1;
    }

    std::printf("\"Berechnen\" until laid out: median of the runs after a warm-up, each case in "
                "its own process\n\n");
    std::printf("| input set | fcpu / UART / CAN | UART rows | CAN rows | runs | Berechnen ms | "
                "floor ms | ratio |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
    Result largest, largestFloor;
    for (int i = 0; i <= kLargest; ++i) {
        const Result app = measure(argv[0], "app", i);
        const Result floor = measure(argv[0], "floor", i);
        std::printf("| %s | %s / %s / %s | %d | %d | %d | %.1f | %.1f | %.2f |\n",
                    kInputSets[i].name, kInputSets[i].fcpu, kInputSets[i].uart, kInputSets[i].can,
                    app.uartRows, app.canRows, kInputSets[i].runs, app.time, floor.time,
                    app.time / floor.time);
        if (i == kLargest) {
            largest = app;
            largestFloor = floor;
        }
    }

    std::printf("\nHeader clicks on the %d-row UART table after each search (median of %d)\n\n",
                largest.uartRows, kInputSets[kLargest].runs);
    std::printf("| click | ms | against the floor's Berechnen |\n|---|---:|---:|\n");
    const char* clicks[3] = {"\"BTR\", first click after a search: descending",
                             "\"BAUD\" next: ascending", "\"BAUD\" again: descending"};
    for (int click = 0; click < 3; ++click)
        std::printf("| %s | %.1f | %.2f |\n", clicks[click], largest.clicks[click],
                    largest.clicks[click] / largestFloor.time);

    const Result search = measure(argv[0], "search", kLargest);
    std::printf("\nType-ahead search in the %d-row UART table, matching no row\n\n",
                largest.uartRows);
    std::printf("| input | ms |\n|---|---:|\n");
    std::printf("| a typed key, opening the search box | %.1f |\n", search.searchKey);
    std::printf("| a 1,000-character paste | %.1f |\n", search.searchPaste1000);
    std::printf("| a 10,000-character paste | %.1f |\n", search.searchPaste10000);

    const Result appMemory = measure(argv[0], "mem-app", kLargest);
    const Result floorMemory = measure(argv[0], "mem-floor", kLargest);
    std::printf("\nPeak resident memory, one \"Berechnen\" of \"all candidates\"\n\n");
    std::printf("| program MiB | floor MiB | ratio |\n|---:|---:|---:|\n");
    std::printf("| %.1f | %.1f | %.2f |\n", appMemory.peakKiB / 1024.0, floorMemory.peakKiB / 1024.0,
                double(appMemory.peakKiB) / floorMemory.peakKiB);

    std::printf("\n\"Knoten hinzufügen\" with nodes listed (median of 21 adds)\n\n");
    std::printf("| nodes | ms an add | against 10 nodes |\n|---:|---:|---:|\n");
    const double tenNodes = measure(argv[0], "nodes-10", 0).time;
    for (int nodes : {10, 100, 1000}) {
        const double ms = nodes == 10 ? tenNodes : measure(argv[0], "nodes-" + std::to_string(nodes), 0).time;
        std::printf("| %d | %.2f | %.2f |\n", nodes, ms, ms / tenNodes);
    }

    const Result fivePresses = measure(argv[0], "mem-app-5", kLargest);
    const Result floorFivePresses = measure(argv[0], "mem-floor-5", kLargest);
    const Result onePress = measure(argv[0], "rss-app-1", 1);
    const Result manyPresses = measure(argv[0], "rss-app-1000", 1);
    std::printf("\nRepeated presses\n\n");
    std::printf("| presses | input set | measure | MiB | against one press |\n"
                "|---:|---|---|---:|---:|\n");
    std::printf("| 5 | %s | peak resident | %.1f | %.2f |\n", kInputSets[kLargest].name,
                fivePresses.peakKiB / 1024.0, double(fivePresses.peakKiB) / appMemory.peakKiB);
    std::printf("| 5 | %s, floor | peak resident | %.1f | %.2f |\n", kInputSets[kLargest].name,
                floorFivePresses.peakKiB / 1024.0,
                double(floorFivePresses.peakKiB) / floorMemory.peakKiB);
    std::printf("| 1 | %s | resident after | %.1f | 1.00 |\n", kInputSets[1].name,
                onePress.rssKiB / 1024.0);
    std::printf("| 1000 | %s | resident after | %.1f | %.2f |\n", kInputSets[1].name,
                manyPresses.rssKiB / 1024.0, double(manyPresses.rssKiB) / onePress.rssKiB);
    return 0;
}
