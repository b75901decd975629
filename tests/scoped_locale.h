#pragma once

#include <clocale>

// The C library's locale for one test: use() switches it, and it is back
// to "C", where every test starts, when the object goes.
class ScopedLocale {
public:
    ScopedLocale() = default;
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale() { std::setlocale(LC_ALL, "C"); }

    // False when the locale is not installed.
    bool use(const char* name, int category = LC_ALL)
    {
        return std::setlocale(category, name) != nullptr;
    }
};
