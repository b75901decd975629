// Test entry for the tests that use the X display without the toolkit.

#include "test_display.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!useTestDisplay())
        return 1;
    return RUN_ALL_TESTS();
}
