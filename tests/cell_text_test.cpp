#include "calc/cell_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Texts = std::vector<std::string>;

TEST(CellText, ExtremesNameTheWidestTexts)
{
    ColumnExtent doubles(false);
    EXPECT_EQ(doubles.widestCandidates(), Texts{});
    for (double value : {3.5, -HUGE_VAL, -16000000.0, 0.25, 10101.0101})
        doubles.add(value);
    EXPECT_EQ(doubles.widestCandidates(), (Texts{"-16000000.000000", "10101.010100", "-inf"}));

    ColumnExtent withNan(false);
    withNan.add(std::nan(""));
    withNan.add(HUGE_VAL);
    EXPECT_EQ(withNan.widestCandidates(), (Texts{"inf", "nan", "-nan"}));

    ColumnExtent integers(true);
    for (int value : {7, 4095, 0})
        integers.add(value);
    EXPECT_EQ(integers.widestCandidates(), (Texts{"0", "4095"}));
}

} // namespace
