#include "calc/can/choice.h"
#include "calc/can/search.h"
#include "calc/can/timing.h"
#include "calc/core/result_order.h"

#include "own_rows.h"

#include <gtest/gtest.h>

namespace {

struct Setting {
    int brp, prs, phs1, phs2;
};

// A search's rows as the table shows them first.
std::vector<CanRow> tableRows(double fcpu, double can)
{
    std::vector<CanRow> rows = searchCan(ownCanFamily(), fcpu, can);
    orderByError(rows);
    return rows;
}

bool operator==(const Setting& a, const Setting& b)
{
    return brpOf(a) == brpOf(b) && prsOf(a) == prsOf(b) && phs1Of(a) == phs1Of(b) && phs2Of(a) == phs2Of(b);
}

std::ostream& operator<<(std::ostream& out, const Setting& s)
{
    return out << "BRP " << brpOf(s) << " PRS " << prsOf(s) << " PHS1 " << phs1Of(s) << " PHS2 " << phs2Of(s);
}

// A made-up row: only the register values and the error matter to the choice.
CanRow row(int brp, int prs, int phs1, int phs2, double error)
{
    return ownRow(brp, prs, phs1, phs2, 500, error);
}

TEST(CanRecommendation, ChoosesTheWholeSetting)
{
    const struct {
        double fcpu, can;
        Setting expected;
        int sjw;
        bool oversampling;
    } cases[] = {
        // 87.5 %, 16 tq; four exact settings tie on every figure but the
        // propagation segment: the longest, PRS 7.
        {16000000, 500, {1, 7, 4, 1}, 1, false},
        // 75 %: BRP 0 with 16 tq and BRP 1 with 8 tq tie on the tolerance;
        // PRS 6 at BRP 0 and PRS 2 at BRP 1 give the same 14 clocks, so the
        // longer bit decides.
        {16000000, 1000, {0, 6, 3, 3}, 3, false},
        {8000000, 1000, {0, 2, 1, 1}, 1, false},
        // Up to 125 kbit/s three samples, where BRP > 0 allows them.
        {16000000, 125, {7, 7, 4, 1}, 1, true},
        {2000000, 125, {0, 7, 4, 1}, 1, false},
        // No exact setting samples at 87.5 %: 83.3 % is the nearest.
        {12000000, 500, {1, 6, 1, 1}, 1, false},
        // Above 500 kbit/s CAN wants 80 %: 8 MHz / 800 kbit/s has 10 tq.
        {8000000, 800, {0, 4, 1, 1}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fcpu << " / " << c.can);
        const std::vector<CanRow> rows = tableRows(c.fcpu, c.can);
        const std::ptrdiff_t at = recommendedCanRow(rows, c.can);
        ASSERT_GE(at, 0);
        const CanRow& row = rows[at];
        EXPECT_EQ((Setting{brpOf(row), prsOf(row), phs1Of(row), phs2Of(row)}), c.expected);
        EXPECT_EQ(lengthFieldValue(row.timing.sjw), c.sjw);
        EXPECT_EQ(familyRowThreeSamples(ownCanFamily(), row.timing.quantumPeriods, c.can), c.oversampling);
    }
}

TEST(CanRecommendation, EveryRowHasItsOwnSjwAndSampling)
{
    // The longest jump phase 2 allows, at most SJW 3.
    EXPECT_EQ(lengthFieldValue(row(1, 1, 6, 5, 0).timing.sjw), 3);
    EXPECT_EQ(lengthFieldValue(row(1, 1, 6, 2, 0).timing.sjw), 2);
    EXPECT_EQ(lengthFieldValue(row(1, 8, 8, 8, 0).timing.sjw), 3);
    // Three samples with a prescaler at up to 125 kbit/s only.
    EXPECT_TRUE(familyRowThreeSamples(ownCanFamily(), row(1, 1, 6, 5, 0).timing.quantumPeriods, 125));
    EXPECT_FALSE(familyRowThreeSamples(ownCanFamily(), row(1, 1, 6, 5, 0).timing.quantumPeriods, 125.001));
    EXPECT_FALSE(familyRowThreeSamples(ownCanFamily(), row(0, 1, 6, 5, 0).timing.quantumPeriods, 100));
}

TEST(CanRecommendation, TheWantedSamplePointFollowsTheRate)
{
    const std::pair<double, double> points[] = {
        {125, 87.5}, {500, 87.5}, {500.001, 80}, {800, 80}, {800.001, 75}, {1000, 75},
    };
    for (const auto& [rate, point] : points)
        EXPECT_EQ(recommendedSamplePoint(rate), point) << rate;
}

TEST(CanRecommendation, HandMadeTablesDecideRuleByRule)
{
    const struct {
        const char* what;
        std::vector<CanRow> rows;
        std::ptrdiff_t expected;
    } cases[] = {
        {"the exact rows have a field of 8: the nearest encodable one",
         {row(1, 8, 3, 1, 0), row(1, 1, 8, 3, 0), row(2, 1, 5, 1, 3.03), row(3, 1, 2, 1, -2.5)},
         3},
        {"nothing encodable", {row(1, 8, 3, 1, 0), row(0, 8, 8, 8, 1)}, -1},
        {"no rows", {}, -1},
        {"errors a billionth apart are equal: the sample point decides",
         {row(1, 1, 6, 5, 1e-12), row(1, 4, 7, 1, -1e-10)}, 1},
        {"75 % and 85 % are as near to 80 %: the lower one",
         {row(0, 7, 7, 2, 0), row(0, 6, 6, 4, 0)}, 1},
        {"equal sample points (70 %): the larger tolerance, though fewer tq",
         {row(0, 4, 7, 5, 0), row(1, 1, 3, 2, 0)}, 1},
        {"equal sample point and tolerance: the longer propagation segment in clocks",
         {row(1, 5, 6, 1, 0), row(0, 6, 5, 1, 0), row(3, 4, 7, 1, 0)}, 2},
        {"equal on everything: the first in table order",
         {row(1, 5, 6, 1, 0), row(1, 5, 6, 1, 0)}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recommendedCanRow(c.rows, 700), c.expected) << c.what;
    // A propagation tie the other way round: still the first.
    EXPECT_EQ(recommendedCanRow({row(3, 4, 7, 1, 0), row(1, 5, 6, 1, 0), row(0, 6, 5, 1, 0)}, 700), 0);
}

} // namespace
