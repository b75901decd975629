#include "calc/can/bus.h"
#include "calc/can/search.h"
#include "calc/can/timing.h"
#include "calc/core/rate_match.h"
#include "calc/uart/search.h"

#include <gmpxx.h>
#include "own_rows.h"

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

// min(a, b) / max(a, b) > 19 / 20 on signed values, decided on the exact
// quotient: positive operands as integer mantissas times powers of two.
bool exactlyClose(double a, double b)
{
    const double low = std::min(a, b), high = std::max(a, b);
    if (std::isnan(a) || std::isnan(b) || (std::isinf(low) && std::isinf(high)) || high == 0)
        return false;
    if (high < 0)
        return true;  // both negative: the quotient is at least 1
    if (low <= 0 || std::isinf(high))
        return false;
    int lowExponent = 0, highExponent = 0;
    const auto lowMantissa =
        static_cast<std::uint64_t>(std::ldexp(std::frexp(low, &lowExponent), 53));
    const auto highMantissa =
        static_cast<std::uint64_t>(std::ldexp(std::frexp(high, &highExponent), 53));
    // low <= high: the exponents differ by 0 or more; from 2 on the quotient
    // is below a half.
    const int shift = highExponent - lowExponent;
    return shift < 2 && 20 * lowMantissa > (19 * highMantissa << shift);
}

TEST(RateMatch, DecidesTheBoundOnTheExactQuotient)
{
    const struct {
        double rate, wanted;
        bool close;
    } cases[] = {
        {95, 100, false},
        {std::nextafter(95.0, 96.0), 100, true},
        {100 / 0.95, 100, false},  // 105.263... rounds up: just outside
        // The quotient rounds to 0.95 but lies 7e-18 above it.
        {16316843.0 / (60 * 2593), 99.633634464584134, true},
        {-95, -100, true},
        {-kInf, -9600, true},
        {kInf, 9600, false},
        {kInf, kInf, false},
        {0, 0, false},
        {-1, 1, false},
        {kNan, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(closeEnough(c.rate, c.wanted), c.close) << c.rate << " / " << c.wanted;
        EXPECT_EQ(exactlyClose(c.rate, c.wanted), c.close) << c.rate << " / " << c.wanted;
    }
}

// Compares x 2^ex with y 2^ey: -1, 0 or 1.
int compareScaled(unsigned __int128 x, int ex, unsigned __int128 y, int ey)
{
    const auto bits = [](unsigned __int128 v) {
        const auto high = static_cast<unsigned long long>(v >> 64), low = static_cast<unsigned long long>(v);
        return high ? 128 - __builtin_clzll(high) : low ? 64 - __builtin_clzll(low) : 0;
    };
    if (x == 0 || y == 0)
        return (x != 0) - (y != 0);
    if (bits(x) + ex != bits(y) + ey)
        return bits(x) + ex > bits(y) + ey ? 1 : -1;
    // Of equal length: line them up within 128 bits.
    if (ex > ey)
        x <<= ex - ey;
    else
        y <<= ey - ex;
    return (x > y) - (x < y);
}

// The bound on the exact quotient fcpu / D in integers, for one clock and
// rate: the smaller over the larger above 0.95 (both negative: always).
class ExactBound {
public:
    ExactBound(double fcpu, double wanted) : fcpu_(fcpu), wanted_(wanted)
    {
        positive_ = std::isfinite(fcpu) && std::isfinite(wanted) && fcpu > 0 && wanted > 0;
        mf_ = static_cast<unsigned __int128>(std::ldexp(std::frexp(fcpu, &ef_), 53));
        mw_ = static_cast<unsigned __int128>(std::ldexp(std::frexp(wanted, &ew_), 53));
    }

    bool close(int divider) const
    {
        if (divider == 0 || !positive_)
            return exactlyClose(fcpu_ / divider, wanted_);
        // fcpu / D below wanted: 20 fcpu > 19 wanted D; else 20 wanted D > 19 fcpu.
        const unsigned __int128 wantedTimesDivider = mw_ * static_cast<unsigned>(divider);
        if (compareScaled(mf_, ef_, wantedTimesDivider, ew_) < 0)
            return compareScaled(20 * mf_, ef_, 19 * wantedTimesDivider, ew_) > 0;
        return compareScaled(20 * wantedTimesDivider, ew_, 19 * mf_, ef_) > 0;
    }

private:
    double fcpu_, wanted_;
    bool positive_;
    unsigned __int128 mf_, mw_;
    int ef_ = 0, ew_ = 0;
};

// Every (BTR, BRR) pair tried, as the search is defined.
std::vector<UartCandidate> everyPairTried(double fcpu, double uart)
{
    std::vector<UartCandidate> rows;
    const ExactBound bound(fcpu, uart);
    for (int btr = 0; btr < kUartBtrCount; ++btr)
        for (int brr = 0; brr < kUartBrrCount; ++brr) {
            const double rate = fcpu / static_cast<double>(btr * (brr + 1));
            if (bound.close(btr * (brr + 1)))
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
    const auto rows = searchCan(ownCanFamily(), 16000000, 500);
    ASSERT_EQ(rows.size(), 36u);
    int exactBrp1 = 0, exactBrp3 = 0, brp2 = 0;
    for (const auto& row : rows) {
        EXPECT_LE(phs2Of(row), phs1Of(row));
        if (brpOf(row) == 1 && row.rate == 500 && row.error == 0)
            ++exactBrp1;
        else if (brpOf(row) == 3 && row.rate == 500 && row.error == 0)
            ++exactBrp3;
        else if (brpOf(row) == 2) {
            ++brp2;
            EXPECT_NEAR(row.rate, 484.848484, 1e-6);
            EXPECT_NEAR(row.error, 3.030303, 1e-6);
        }
    }
    EXPECT_EQ(exactBrp1, 25);
    EXPECT_EQ(exactBrp3, 2);
    EXPECT_EQ(brp2, 9);
    // Loop order: BRP, PRS, PHS1, PHS2.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](auto& a, auto& b) {
        return std::make_tuple(brpOf(a), prsOf(a), phs1Of(a), phs2Of(a))
               < std::make_tuple(brpOf(b), prsOf(b), phs1Of(b), phs2Of(b));
    }));
    // The Part's example row and the first and last settings of BRP 1.
    EXPECT_EQ(std::make_tuple(brpOf(rows.front()), prsOf(rows.front()), phs1Of(rows.front()), phs2Of(rows.front())),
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
        const auto rows = searchCan(ownCanFamily(), c.fcpu, c.can);
        ASSERT_EQ(rows.size(), c.rows) << c.fcpu << " / " << c.can;
        const auto [low, high] = errorRange(rows);
        EXPECT_NEAR(low, c.lowError, 1e-4) << c.can;
        EXPECT_NEAR(high, c.highError, 1e-4) << c.can;
    }
    const auto megabit = searchCan(ownCanFamily(), 16000000, 1000);
    EXPECT_EQ(std::count_if(megabit.begin(), megabit.end(), [](auto& r) { return brpOf(r) == 0; }), 25);
    EXPECT_EQ(std::count_if(megabit.begin(), megabit.end(), [](auto& r) { return brpOf(r) == 1; }), 2);
}

TEST(CanSearch, SettingsWithTheSameDividerHaveTheSameFigures)
{
    for (const auto& [fcpu, can] : {std::pair{16000000.0, 500.0}, {14745600.0, 250.0},
                                    {12000000.0, 333.3}, {1000000.0, 95.0}}) {
        SCOPED_TRACE(testing::Message() << fcpu << " / " << can);
        const auto rows = searchCan(ownCanFamily(), fcpu, can);
        ASSERT_FALSE(rows.empty());
        for (const auto& row : rows) {
            const int clocks = (brpOf(row) + 1) * (4 + prsOf(row) + phs1Of(row) + phs2Of(row));
            EXPECT_EQ(row.rate, fcpu / (clocks * 1000));
            // Within 1e-12 of the rate worked out through the time quantum.
            const double tq = (brpOf(row) + 1) / (fcpu / 1000000);
            EXPECT_NEAR(row.rate, 1000 / (tq * (4 + prsOf(row) + phs1Of(row) + phs2Of(row))),
                        1e-12 * row.rate);
        }
    }
    // 950000 Hz / 100 kbit/s: its only candidates (10 tq at BRP 0 and
    // PHS2 ≤ PHS1) give exactly 95 kbit/s, 95 % of the wanted rate, which the
    // rule does not let in.
    EXPECT_TRUE(searchCan(ownCanFamily(), 950000, 100).empty());
}

TEST(CanSearch, DegenerateInputs)
{
    const std::pair<double, double> empty[] = {
        {16000000, 0}, {16000000, kInf}, {16000000, kNan}, {0, 500},
        {kInf, 500},   {kNan, 500},      {-16000000, 500}, {16000000, -500},
    };
    for (const auto& [fcpu, can] : empty)
        EXPECT_TRUE(searchCan(ownCanFamily(), fcpu, can).empty()) << fcpu << " / " << can;

    const auto negative = searchCan(ownCanFamily(), -16000000, -500);
    ASSERT_EQ(negative.size(), 43u);
    for (const auto& row : negative) {
        EXPECT_LT(row.rate, 0);
        EXPECT_EQ(row.error, 100 - (row.rate / -500) * 100);
    }
}

} // namespace

namespace {

// Where a row lies exactly on a bound, the rule decides, not the rounding:
// the smaller rate over the larger above 0.95, "within one quantum of the
// ideal", |error| + accuracy at most the tolerance, the reach at least the
// length.
TEST(ExactEdges, ARowExactlyAtABoundFallsWhereTheRuleSays)
{
    const struct {
        double fcpu, can;
        std::size_t rows;  // one to six fewer than rounding let in
    } can[] = {
        {16e6, 100, 276},   // 2 rows at exactly -100/19 %
        {40e6, 125, 535},   // 27
        {32e6, 100, 535},   // 27
        {24e6, 50, 807},    // 14
        {24e6, 20, 569},    // 12 rows of 23 quanta at BRP 49, exactly one quantum off
        {250800, 33, 0},    // its 2 rows at exactly +5 %
    };
    for (const auto& c : can) {
        const std::vector<CanRow> rows = searchCan(ownCanFamily(), c.fcpu, c.can);
        EXPECT_EQ(rows.size(), c.rows) << c.fcpu << " / " << c.can;
        for (const CanRow& row : rows) {
            const mpq_class ratio = mpq_class(c.fcpu) / (mpq_class(c.can) * 1000 * row.timing.bitPeriods());
            EXPECT_NE(ratio, mpq_class(19, 20));
            EXPECT_NE(ratio, mpq_class(20, 19));
        }
    }
    const std::vector<UartCandidate> uart = searchUart(2000000, 100000);
    EXPECT_EQ(uart.size(), 10u);
    EXPECT_TRUE(std::none_of(uart.begin(), uart.end(), [](const UartCandidate& r) {
        return (r.btr == 1 && r.brr == 18) || (r.btr == 19 && r.brr == 0);
    }));

    // At 24 MHz / 250 kbit/s, BRP 4, PRS 3, PHS1 6, PHS2 6 is 100/95 % off
    // and tolerates 100/95 % at SJW 3: it suits an accuracy of 0, not one
    // the smallest double above.
    const std::vector<CanRow> rows = searchCan(ownCanFamily(), 24e6, 250);
    const auto edge = std::find_if(rows.begin(), rows.end(), [](const CanRow& r) {
        return brpOf(r) == 4 && prsOf(r) == 3 && phs1Of(r) == 6 && phs2Of(r) == 6;
    });
    ASSERT_NE(edge, rows.end());
    EXPECT_TRUE(canSuitsBus(*edge, 24e6, 250, {std::nullopt, 150, 0.0, std::nullopt}));
    EXPECT_FALSE(canSuitsBus(*edge, 24e6, 250, {std::nullopt, 150, 5e-324, std::nullopt}));
    // 16 MHz, BRP 1, PRS 7: the propagation segment takes 1000 ns, a bus of
    // exactly 70 m at 150 ns a node.
    const CanRow reach = ownRow(1, 7, 4, 1, 500, 0);
    EXPECT_TRUE(canReaches(reach.timing, 16e6, 150, 70));
    EXPECT_FALSE(canReaches(reach.timing, 16e6, 150, std::nextafter(70.0, 71.0)));
    EXPECT_FALSE(canReaches(reach.timing, 16e6, std::nextafter(150.0, 151.0), 70));
}

} // namespace
