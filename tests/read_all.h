#pragma once

#include <string>
#include <unistd.h>

// Everything a pipe end gives until its writers close it; the end is
// closed afterwards.
inline std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(fd);
    return text;
}
