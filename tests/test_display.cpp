#include "test_display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>

namespace {

// "id:77,slots:1" gives "77".
std::string allottedDisplay()
{
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (!count || std::strcmp(count, "1") != 0 || !given || std::strncmp(given, "id:", 3) != 0)
        return "";
    const std::string text = given + 3;
    return text.substr(0, text.find(','));
}

} // namespace

bool useTestDisplay()
{
    const std::string allotted = allottedDisplay();
    if (!allotted.empty()) {
        setenv("DISPLAY", (":" + allotted).c_str(), 1);
        return true;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display) {
        std::fprintf(stderr, "these tests need an X display (run them under xvfb-run)\n");
        return false;
    }
    // Held until the process ends: the descriptor is never closed.
    std::string lock = std::string("/tmp/varnolt-tests-display") + display + ".lock";
    for (char& c : lock)
        if (c == ':')
            c = '-';
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) {
        std::perror(lock.c_str());
        return false;
    }
    return true;
}
