// Figures rounded where they are shown: a bound to the side that keeps it
// true, decided on its exact value; any other figure half away from zero.

#include "calc/can/bus.h"
#include "calc/core/exact_figure.h"
#include "calc/core/figure_rounding.h"
#include "calc/core/text_format.h"
#include "calc/uart/tolerance.h"

#include "own_rows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Figures, RoundToTheSideThatKeepsThemTrue)
{
    const struct {
        double value;
        int decimals;
        Rounding rounding;
        const char* shown;
    } cases[] = {
        // Exact ties go away from zero, where printf would go to the even digit.
        {81.25, 1, Rounding::HalfAwayFromZero, "81.3"},
        {-81.25, 1, Rounding::HalfAwayFromZero, "-81.3"},
        {0.125, 2, Rounding::HalfAwayFromZero, "0.13"},
        {2.5, 0, Rounding::HalfAwayFromZero, "3"},
        // The double nearest 0.15 is below it: no tie, down.
        {0.15, 1, Rounding::HalfAwayFromZero, "0.1"},
        // 0 has no sign.
        {-0.04, 1, Rounding::HalfAwayFromZero, "0.0"},
        {-0.0, 3, Rounding::HalfAwayFromZero, "0.000"},
        // A maximum goes down on the double's own value: 2.3 is below 2.3.
        {2.3, 2, Rounding::Down, "2.29"},
        {86.66666666666667, 1, Rounding::Down, "86.6"},
        {188.75, 1, Rounding::Down, "188.7"},
        {70.0, 1, Rounding::Down, "70.0"},
        {std::nextafter(70.0, 0.0), 1, Rounding::Down, "69.9"},
        {-0.05, 1, Rounding::Down, "-0.1"},
        // Beyond the doubles' fast path.
        {1e15 + 0.5, 0, Rounding::HalfAwayFromZero, "1000000000000001"},
        {HUGE_VAL, 2, Rounding::Down, "inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.decimals);
        const double rounded = roundedFigure(c.value, c.decimals, c.rounding);
        EXPECT_EQ(fixedDecimalsC(rounded, c.decimals), c.shown);
    }
    // On an exact fraction: 2.3 itself stays 2.3 where its double would not.
    EXPECT_EQ(fixedDecimalsC(roundedFigure(mpq_class(23, 10), 2, Rounding::Down), 2), "2.30");
    EXPECT_EQ(fixedDecimalsC(roundedFigure(mpq_class(-1, 3), 3, Rounding::Down), 3), "-0.334");
    EXPECT_EQ(fixedDecimalsC(roundedFigure(mpq_class(1, 8), 2, Rounding::HalfAwayFromZero), 2), "0.13");
}

TEST(Figures, TheRulesFiguresAreRoundedOnTheirExactValues)
{
    // BRP 1, PRS 7, PHS1 4, PHS2 1 at 16 MHz: ±0.4854 %, 70 m exactly at
    // 150 ns and 69.99... m at the next delay above.
    const CanRow row = ownRow(1, 7, 4, 1, 500, 0);
    EXPECT_EQ(shownCanTolerance(withSjw(row, 1).timing), 0.48);
    EXPECT_EQ(shownCanReach(row.timing, 16e6, 150), 70.0);
    EXPECT_EQ(shownCanReach(row.timing, 16e6, std::nextafter(150.0, 151.0)), 69.9);
    EXPECT_EQ(shownCanReach(row.timing, 16e6, 500), 0.0);
    EXPECT_EQ(shownSamplePoint(timingOfFields(0, 7, 3, 2)), 81.3);
    // What ±0.4854 % leaves beside a 0.3 % error: 0.1854, down.
    EXPECT_EQ(shownCanToleranceLeft(withSjw(row, 1), 16e6, std::nullopt), 0.48);
    EXPECT_EQ(shownCanToleranceLeft(withSjw(ownRow(1, 7, 4, 1, 498.5, 0.3), 1), 16e6, std::nullopt), 0.18);
    // UART: 49 samples on 10 bits, 2.3469 %; 50 on 10 bits, exactly 2.3 %.
    EXPECT_EQ(shownUartTolerance(49, 10, std::nullopt, 2), 2.34);
    EXPECT_EQ(shownUartTolerance(50, 10, UartPartner::LikeThisEnd, 2), 2.3);
    EXPECT_EQ(shownUartTolerance(50, 10, UartPartner::Samples16, 2), 1.87);
    EXPECT_EQ(shownUartTolerance(16, 11, UartPartner::Samples16, 6), 1.704545);
    EXPECT_EQ(shownUartTolerance(4, 10, UartPartner::Samples16, 2), 0);
    const UartCandidate exact{50, 24, 9600, 0, 2.3};
    EXPECT_EQ(shownUartToleranceLeft(exact, 12e6, 9600, {*uartFrameNamed("8N1"), std::nullopt, UartPartner::LikeThisEnd, std::nullopt}),
              2.3);
}

} // namespace
