// Test entry for everything that needs the real toolkit: one toolkit
// instance per process, on the X display the test is given.

#include "test_display.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <clocale>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!useTestDisplay())
        return 1;
    int toolkitArgc = 0;
    char** toolkitArgv = nullptr;
    Gtk::Main kit(toolkitArgc, toolkitArgv);
    // The toolkit took the locale from the environment; the tests start
    // from the C locale and switch where a test is about locales.
    std::setlocale(LC_ALL, "C");
    return RUN_ALL_TESTS();
}
