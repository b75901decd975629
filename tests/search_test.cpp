#include "calc/can_search.h"
#include "calc/uart_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

template <class Row>
std::pair<double, double> errorRange(const std::vector<Row>& rows)
{
    auto [low, high] = std::minmax_element(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.error < b.error;
    });
    return {low->error, high->error};
}

TEST(UartSearch, FindsTheCandidatesOfATypicalClock)
{
    const auto rows = searchUart(16000000, 9600);
    ASSERT_EQ(rows.size(), 813u);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](auto& r) { return r.error == 0; }));
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](auto& r) { return r.btr == 0; }));
    const auto [low, high] = errorRange(rows);
    EXPECT_NEAR(low, -5.2189, 1e-4);
    EXPECT_NEAR(high, 4.9791, 1e-4);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](auto& a, auto& b) {
        return a.btr != b.btr ? a.btr < b.btr : a.brr < b.brr;
    })) << "rows are not in loop order";

    const auto most = std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.error == low; });
    EXPECT_EQ(most->btr, 1);
    EXPECT_EQ(most->brr, 1583);
    EXPECT_EQ(most->baud, 16000000.0 / 1584);
    EXPECT_EQ(most->error, 100 - (16000000.0 / 1584 / 9600) * 100);
}

// Every (BTR, BRR) pair tried, as the search is defined.
std::vector<UartCandidate> everyPairTried(double fcpu, double uart)
{
    std::vector<UartCandidate> rows;
    for (int btr = 0; btr < kUartBtrCount; ++btr)
        for (int brr = 0; brr < kUartBrrCount; ++brr) {
            const double rate = fcpu / static_cast<double>(btr * (brr + 1));
            const double low = std::min(rate, uart), high = std::max(rate, uart);
            if (!std::isnan(rate) && !std::isnan(uart) && low / high > 0.95)
                rows.push_back({btr, brr, rate, 100 - (rate / uart) * 100});
        }
    return rows;
}

bool sameRows(const std::vector<UartCandidate>& a, const std::vector<UartCandidate>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](auto& x, auto& y) {
        return x.btr == y.btr && x.brr == y.brr && x.baud == y.baud && x.error == y.error;
    });
}

TEST(UartSearch, FindsWhatTryingEveryPairFinds)
{
    std::vector<std::pair<double, double>> inputs = {
        {16000000, 9600}, {16000000, 300}, {16000000, 115200}, {8000000, 1}, {1, 1},
        {16000000, 16000000 / 0.95}, {16000000, 16000000 * 0.95}, {3.6864e6, 9600},
        {1e300, 1e-300}, {1e-300, 1e300}, {5e-324, 5e-324}, {1e308, 1e308},
        {-16000000, -9600}, {-1, -1e6}, {16000000, -9600}, {0, 0},
    };
    // Clocks and rates from a fixed seed, many of them on a test's edge.
    std::uint64_t state = 20261216;
    auto next = [&] { return state = state * 6364136223846793005ULL + 1442695040888963407ULL; };
    for (int i = 0; i < 300; ++i) {
        const double fcpu = 1e5 + static_cast<double>(next() >> 40);
        const double divisor = 1 + (next() >> 32) % (kUartBtrCount * kUartBrrCount);
        const double edge = (next() % 3 == 0) ? 0.95 : (next() % 2 ? 1 / 0.95 : 1);
        inputs.emplace_back(fcpu, fcpu / divisor * edge);
    }
    for (const auto& [fcpu, uart] : inputs)
        ASSERT_TRUE(sameRows(searchUart(fcpu, uart), everyPairTried(fcpu, uart)))
            << fcpu << " / " << uart;
}

TEST(UartSearch, DegenerateInputsGiveNoRows)
{
    const std::pair<double, double> inputs[] = {
        {16000000, 0}, {16000000, kInf}, {16000000, kNan}, {0, 9600},   {kInf, 9600},
        {kNan, 9600},  {-16000000, 9600}, {16000000, -9600}, {0, 0},   {kNan, kNan},
    };
    for (const auto& [fcpu, uart] : inputs)
        EXPECT_TRUE(searchUart(fcpu, uart).empty()) << fcpu << " / " << uart;
}

TEST(UartSearch, BothNegativeKeepsEveryPair)
{
    const auto rows = searchUart(-16000000, -9600);
    ASSERT_EQ(rows.size(), std::size_t{kUartBtrCount} * kUartBrrCount);
    for (int brr : {0, 4095}) {
        const auto& row = rows[brr];
        EXPECT_EQ(row.btr, 0);
        EXPECT_EQ(row.baud, -kInf);
        EXPECT_EQ(row.error, -kInf);
    }
    EXPECT_EQ(rows[kUartBrrCount].btr, 1);
    EXPECT_EQ(rows[kUartBrrCount].baud, -16000000.0);
}

TEST(CanSearch, FindsTheSettingsFor500kbit)
{
    const auto rows = searchCan(16000000, 500);
    ASSERT_EQ(rows.size(), 36u);
    int exactBrp1 = 0, exactBrp3 = 0, brp2 = 0;
    for (const auto& row : rows) {
        EXPECT_LE(row.phs2, row.phs1);
        if (row.brp == 1 && row.baud == 500 && row.error == 0)
            ++exactBrp1;
        else if (row.brp == 3 && row.baud == 500 && row.error == 0)
            ++exactBrp3;
        else if (row.brp == 2) {
            ++brp2;
            EXPECT_NEAR(row.baud, 484.848484, 1e-6);
            EXPECT_NEAR(row.error, 3.030303, 1e-6);
        }
    }
    EXPECT_EQ(exactBrp1, 25);
    EXPECT_EQ(exactBrp3, 2);
    EXPECT_EQ(brp2, 9);
    // Loop order: BRP, PRS, PHS1, PHS2.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](auto& a, auto& b) {
        return std::tie(a.brp, a.prs, a.phs1, a.phs2) < std::tie(b.brp, b.prs, b.phs1, b.phs2);
    }));
    // The Part's example row and the first and last settings of BRP 1.
    EXPECT_EQ(std::tie(rows.front().brp, rows.front().prs, rows.front().phs1, rows.front().phs2),
              std::make_tuple(1, 1, 6, 5));
}

TEST(CanSearch, CountsAndErrorRanges)
{
    struct Case {
        double fcpu, can;
        std::size_t rows;
        double lowError, highError;
    };
    const Case cases[] = {
        {16000000, 1000, 27, 0, 0},
        {16000000, 125, 193, -2.4, 3.7594},
        {16000000, 500, 36, 0, 3.0303},
    };
    for (const Case& c : cases) {
        const auto rows = searchCan(c.fcpu, c.can);
        ASSERT_EQ(rows.size(), c.rows) << c.fcpu << " / " << c.can;
        const auto [low, high] = errorRange(rows);
        EXPECT_NEAR(low, c.lowError, 1e-4) << c.can;
        EXPECT_NEAR(high, c.highError, 1e-4) << c.can;
    }
    const auto megabit = searchCan(16000000, 1000);
    EXPECT_EQ(std::count_if(megabit.begin(), megabit.end(), [](auto& r) { return r.brp == 0; }), 25);
    EXPECT_EQ(std::count_if(megabit.begin(), megabit.end(), [](auto& r) { return r.brp == 1; }), 2);
}

TEST(CanSearch, DegenerateInputs)
{
    const std::pair<double, double> empty[] = {
        {16000000, 0}, {16000000, kInf}, {16000000, kNan}, {0, 500},
        {kInf, 500},   {kNan, 500},      {-16000000, 500}, {16000000, -500},
    };
    for (const auto& [fcpu, can] : empty)
        EXPECT_TRUE(searchCan(fcpu, can).empty()) << fcpu << " / " << can;

    const auto negative = searchCan(-16000000, -500);
    ASSERT_EQ(negative.size(), 43u);
    for (const auto& row : negative) {
        EXPECT_LT(row.baud, 0);
        EXPECT_EQ(row.error, 100 - (row.baud / -500) * 100);
    }
}

} // namespace
