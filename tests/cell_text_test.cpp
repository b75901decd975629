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

TEST(CellText, TablesGiveOneExtentPerColumn)
{
    const auto uart = columnExtents(
        std::vector<UartCandidate>{{1, 1583, 10101.0101, -5.2}, {2, 876, 9122.0, 4.9}});
    ASSERT_EQ(uart.size(), 4u);
    EXPECT_EQ(uart[1].widestCandidates(), (Texts{"876", "1583"}));
    EXPECT_EQ(uart[3].widestCandidates(), (Texts{"-5.200000", "4.900000"}));
    const auto can = columnExtents(std::vector<CanCandidate>{{1, 1, 6, 5, 500, 0, 62.5},
                                                             {1, 8, 3, 1, 500, 0, 87.5}});
    ASSERT_EQ(can.size(), 7u);
    EXPECT_EQ(can[6].widestCandidates(), (Texts{"62.500000", "87.500000"}));
}

} // namespace
