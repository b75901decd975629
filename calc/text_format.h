#pragma once

#include <cstdio>
#include <string>

// printf into a string, in the current locale; for texts whose pattern
// comes from the message catalogue.
template <class... Args>
std::string formatText(const char* pattern, Args... args)
{
    const int size = std::snprintf(nullptr, 0, pattern, args...);
    if (size <= 0)
        return "";
    std::string text(size, '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}
