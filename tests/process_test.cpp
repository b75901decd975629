// The real binary as a process: started with arguments or a broken locale,
// closed the way a window manager closes it, it ends with status 0 and
// prints nothing.

#include "read_all.h"
#include "varnolt_version.h"

#include <gtest/gtest.h>
// Xlib last: its macros (None, Bool) clash with names in the test framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <utility>
#include <string>
#include <sys/wait.h>
#include <stdexcept>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Reads the _NET_WM_PID property of the window as one 32-bit CARDINAL item from offset 0. It gives
// no pid when the property is missing, has another type or format, or holds anything but exactly
// one item. With format 32, Xlib hands the items back as longs, which is why the data is read as a
// long.
std::optional<long> windowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;
    // The data pointer is checked as well as the result, so XFree runs only on memory Xlib
    // actually returned.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &remaining, &data) == Success && data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// The top-level window the given process mapped, with its title.
std::optional<std::pair<Window, std::string>> findWindowOf(Display* display, pid_t pid)
{
    // Only the direct children of the root window are looked at, and the search stops at the first
    // match.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::optional<std::pair<Window, std::string>> found;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // An absent pid is an empty optional, which never compares equal to pid, so windows
        // without the property are skipped. A window still being mapped is not viewable and is
        // found on a later try.
        if (windowPid(display, children[i]) == pid
            && XGetWindowAttributes(display, children[i], &attributes)
            && attributes.map_state == IsViewable) {
            char* name = nullptr;
            // When the window has no name, name stays null and the title is recorded as an empty
            // string.
            XFetchName(display, children[i], &name);
            found.emplace(children[i], name ? name : "");
            XFree(name);
        }
    }
    XFree(children);
    return found;
}

// Polls with WNOHANG every 20 ms until the limit, so a 10 s limit allows about 500 polls. It
// returns the raw wait status, to be decoded with WIFEXITED. On timeout the child is killed and
// reaped with a blocking wait, so it never stays behind as a zombie and the caller gets no status.
std::optional<int> waitForExit(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

// status stays -1 unless the process ended through exit; errors is everything it wrote on stderr.
struct Ended {
    int status;
    std::string errors;
};

// Starts the program with the arguments and environment additions, waits
// for its window, closes it as a window manager does and collects what
// the process printed on stderr.
Ended startAndClose(const std::vector<const char*>& args, const std::vector<std::string>& env)
{
    // This connection belongs to the test alone: it finds the child's window and sends the close
    // request.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        throw std::runtime_error("needs an X display");
    int errorPipe[2];
    if (pipe(errorPipe) != 0)
        throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        // The child's stderr goes into the pipe. Its copy of the read end is closed so that only
        // the parent reads.
        dup2(errorPipe[1], STDERR_FILENO);
        close(errorPipe[0]);
        // putenv keeps a pointer to each string; the child's copy of env stays alive until execv
        // replaces the image. An assignment with nothing after "=" sets the variable to an empty
        // value rather than removing it.
        for (const std::string& assignment : env)
            putenv(const_cast<char*>(assignment.c_str()));
        // argv[0] is the binary's path, then the given arguments, then the null that execv needs
        // at the end.
        std::vector<const char*> argv{VARNOLT_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(nullptr);
        execv(VARNOLT_BINARY, const_cast<char**>(argv.data()));
        // Reached only when execv fails. _exit leaves the copied test-framework state and its
        // atexit handlers alone.
        _exit(127);
    }
    // Without closing the parent's write end, readAll would never see end of file, because a
    // writer would stay open.
    close(errorPipe[1]);

    std::optional<std::pair<Window, std::string>> window;
    // Up to 500 tries 20 ms apart, about 10 s, for the window to be mapped.
    for (int i = 0; i < 500 && !window; ++i) {
        std::this_thread::sleep_for(20ms);
        window = findWindowOf(display, child);
    }
    if (window) {
        EXPECT_EQ(window->second, "Varnolt by Ostrelli");
        XEvent event{};
        // WM_PROTOCOLS with WM_DELETE_WINDOW in l[0] is the request a window manager sends when
        // the user closes a window. With an empty event mask, the event goes to the client that
        // created the window.
        event.xclient.type = ClientMessage;
        event.xclient.window = window->first;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window->first, False, NoEventMask, &event);
        XFlush(display);
    } else {
        ADD_FAILURE() << "no window appeared";
    }
    // The wait runs even when no window appeared, so the child is always reaped or killed before
    // stderr is read.
    const std::optional<int> status = waitForExit(child, 10s);
    // Reads the pipe to end of file; readAll also closes the read end.
    Ended run{-1, readAll(errorPipe[0])};
    XCloseDisplay(display);
    if (!status)
        ADD_FAILURE() << "the process did not end after the close request";
    else if (WIFEXITED(*status))
        run.status = WEXITSTATUS(*status);
    return run;
}

// Passes toolkit-style options and an odd argument; the process must still exit with 0 and write
// nothing on stderr.
TEST(Process, IgnoresItsArgumentsAndExitsZeroWhenClosed)
{
    // Toolkit options too: they must not reach the toolkit.
    const Ended run = startAndClose({"--display=:4711", "--sync", "-x", "16000000"}, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
}

// Runs the program without a display and collects its standard output.
std::pair<int, std::string> runWithoutDisplay(const char* arg)
{
    // Without DISPLAY no display can be opened, so this proves that --help and --version finish
    // before any display is needed. LC_ALL=C fixes the locale of the output.
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        unsetenv("DISPLAY");
        setenv("LC_ALL", "C", 1);
        execl(VARNOLT_BINARY, VARNOLT_BINARY, arg, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // stdout is read to end of file first; the exit status is collected after that.
    const std::string text = readAll(out[0]);
    const std::optional<int> status = waitForExit(child, 10s);
    // -1 when the process was killed or did not end through exit.
    return {status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, text};
}

TEST(Process, HelpAndVersionNeedNoDisplay)
{
    const auto [helpStatus, help] = runWithoutDisplay("--help");
    EXPECT_EQ(helpStatus, 0);
    // rfind with position 0 matches only at the start, so this checks that help begins with the
    // usage line.
    EXPECT_EQ(help.rfind("Aufruf: varnolt [--help | --version]\n", 0), 0u) << help;
    const auto [versionStatus, version] = runWithoutDisplay("--version");
    EXPECT_EQ(versionStatus, 0);
    EXPECT_EQ(version, "varnolt " VARNOLT_VERSION "\n");
}

// POSIX treats an empty LC_ALL as unset. The single category named in missing then comes from its
// own variable, and every other category comes from LANG.
TEST(Process, AMissingLocaleCategoryStartsQuietly)
{
    // Under fatal warnings: the toolkit's "Locale not supported" would end it.
    for (const char* missing : {"LC_NUMERIC=xx_YY.UTF-8", "LC_MESSAGES=xx_YY.UTF-8"}) {
        // G_DEBUG=fatal-warnings turns any GLib warning into an abort, so it would show up as a
        // status other than 0.
        const Ended run =
            startAndClose({}, {"G_DEBUG=fatal-warnings", "LC_ALL=", "LANG=de_DE.UTF-8", missing});
        EXPECT_EQ(run.status, 0) << missing;
        EXPECT_EQ(run.errors, "") << missing;
    }
}

} // namespace
