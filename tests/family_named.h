#pragma once

// A controller family by its name, the test failing where there is none.

#include "calc/can/controller.h"

#include <gtest/gtest.h>

inline const CanFamily& family(const char* name)
{
    const CanFamily* found = findCanFamily(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
}
