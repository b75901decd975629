#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <type_traits>
#include <utility>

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

// The locales the tests run in, for InLocale; FromParam takes the test's
// parameter (a name, or a pair whose first is the name).
struct German {
    static constexpr const char* name = "de_DE.UTF-8";
};
struct FrenchLatin1 {
    static constexpr const char* name = "fr_FR.ISO-8859-1";
};
struct FromParam {};

// The fixture Base run in a locale, back to "C" after each test. The test
// script generates every locale used; one that is missing fails the test.
template <class Base, class Locale>
class InLocale : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        const char* name = localeName();
        ASSERT_TRUE(locale.use(name)) << name << " is not installed (the test script generates it)";
    }

    ScopedLocale locale;

private:
    const char* localeName() const
    {
        if constexpr (!std::is_same_v<Locale, FromParam>) {
            return Locale::name;
        } else {
            const auto& param = this->GetParam();
            if constexpr (std::is_convertible_v<decltype(param), const char*>)
                return param;
            else
                return param.first;
        }
    }
};
