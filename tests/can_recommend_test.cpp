#include "calc/can_recommend.h"
#include "calc/can_search.h"
#include "calc/can_timing.h"
#include "calc/result_order.h"

#include <gtest/gtest.h>

namespace {

struct Setting {
    int brp, prs, phs1, phs2;
};

// A search's rows as the table shows them first.
std::vector<CanCandidate> tableRows(double fcpu, double can)
{
    std::vector<CanCandidate> rows = searchCan(fcpu, can);
    orderByError(rows);
    return rows;
}

Setting recommended(double fcpu, double can)
{
    const std::vector<CanCandidate> rows = tableRows(fcpu, can);
    const std::ptrdiff_t at = recommendedCanRow(rows, can);
    if (at < 0)
        return {-1, -1, -1, -1};
    const CanCandidate& row = rows[at];
    return {row.brp, row.prs, row.phs1, row.phs2};
}

bool operator==(const Setting& a, const Setting& b)
{
    return a.brp == b.brp && a.prs == b.prs && a.phs1 == b.phs1 && a.phs2 == b.phs2;
}

std::ostream& operator<<(std::ostream& out, const Setting& s)
{
    return out << "BRP " << s.brp << " PRS " << s.prs << " PHS1 " << s.phs1 << " PHS2 " << s.phs2;
}

// A made-up row: only the register values and the error matter to the choice.
CanCandidate row(int brp, int prs, int phs1, int phs2, double error)
{
    return {brp, prs, phs1, phs2, 500, error, canSamplePoint(prs, phs1, phs2)};
}

TEST(CanRecommendation, PicksTheSettingACanUserWouldTake)
{
    const struct {
        double fcpu, can;
        Setting expected;
    } cases[] = {
        // 87.5 %, 16 tq; four exact settings tie on every figure, the
        // first in table order (lowest PRS) wins.
        {16000000, 500, {1, 4, 7, 1}},
        // 75 %: BRP 0 with 16 tq and BRP 1 with 8 tq tie on the tolerance;
        // the longer bit wins.
        {16000000, 1000, {0, 2, 7, 3}},
        // No exact setting samples at 87.5 %: 83.3 % is the nearest.
        {12000000, 500, {1, 1, 6, 1}},
        // Above 500 kbit/s CAN wants 80 %: 8 MHz / 800 kbit/s has 10 tq.
        {8000000, 800, {0, 1, 4, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recommended(c.fcpu, c.can), c.expected) << c.fcpu << " / " << c.can;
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
        std::vector<CanCandidate> rows;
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
        {"equal on everything: the first in table order",
         {row(1, 5, 6, 1, 0), row(1, 4, 7, 1, 0)}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recommendedCanRow(c.rows, 700), c.expected) << c.what;
    // The same tie the other way round: still the first.
    EXPECT_EQ(recommendedCanRow({row(1, 4, 7, 1, 0), row(1, 5, 6, 1, 0)}, 500), 0);
}

} // namespace
