// How much clock difference a UART setting leaves its receiver, and the
// setting handed out: the worked examples of the model and its edges.

#include "calc/core/text_format.h"
#include "calc/uart/table.h"
#include "calc/uart/text.h"
#include "calc/uart/tolerance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

UartInputs frame(const char* name, std::optional<double> accuracy = std::nullopt,
                 UartPartner partner = UartPartner::Samples16)
{
    return {*uartFrameNamed(name), accuracy, partner, std::nullopt};
}

const UartCandidate& rowOf(const SearchTable<UartCandidate>& table, int btr, int brr)
{
    const auto row = std::find_if(table.rows.begin(), table.rows.end(), [&](const UartCandidate& r) {
        return r.btr == btr && r.brr == brr;
    });
    if (row == table.rows.end())
        throw std::runtime_error("no such row");
    return *row;
}

TEST(UartTolerance, EachEndTakesHalfOfTheSmallerBudget)
{
    // The budget (ceil(N/2) - 2) / (N L), worked out by hand for 10 and 11
    // bits, and what each end takes against each partner.
    const double b16[] = {6.0 / 160, 6.0 / 176}, b8[] = {2.0 / 80, 2.0 / 88};
    const struct {
        int samples;
        double budget[2];  // 10 and 11 bits
    } cases[] = {
        {4, {0, 0}},
        {5, {1.0 / 50, 1.0 / 55}},
        {8, {2.0 / 80, 2.0 / 88}},
        {13, {5.0 / 130, 5.0 / 143}},
        {14, {5.0 / 140, 5.0 / 154}},
        {15, {6.0 / 150, 6.0 / 165}},
        {16, {6.0 / 160, 6.0 / 176}},
        {63, {30.0 / 630, 30.0 / 693}},
    };
    for (const auto& c : cases)
        for (int l = 0; l < 2; ++l) {
            const int bits = l == 0 ? 10 : 11;
            SCOPED_TRACE(testing::Message() << c.samples << " samples, " << bits << " bits");
            EXPECT_DOUBLE_EQ(uartBudget(c.samples, bits), c.budget[l]);
            EXPECT_DOUBLE_EQ(uartTolerance(c.samples, bits, UartPartner::LikeThisEnd), c.budget[l] / 2);
            EXPECT_DOUBLE_EQ(uartTolerance(c.samples, bits, UartPartner::Samples16),
                             std::min(c.budget[l], b16[l]) / 2);
            EXPECT_DOUBLE_EQ(uartTolerance(c.samples, bits, UartPartner::Samples8),
                             std::min(c.budget[l], b8[l]) / 2);
        }
    // 13, 15 and 16 or more samples all take ±1.875 % against 16 on 10 bits.
    for (int samples : {13, 15, 16, 40, 63})
        EXPECT_EQ(uartTolerance(samples, 10, UartPartner::Samples16), 0.01875) << samples;
    EXPECT_TRUE(partnerLimits(13, 10, UartPartner::Samples16));
    EXPECT_FALSE(partnerLimits(14, 10, UartPartner::Samples16));
    EXPECT_FALSE(partnerLimits(14, 10, UartPartner::LikeThisEnd));
    EXPECT_EQ(uartFrameNamed("8N2")->bits, 10) << "the second stop bit is never sampled";
    EXPECT_EQ(uartFrameNamed("8E1")->bits, 11);
    EXPECT_FALSE(uartFrameNamed("8N3"));
}

TEST(UartChoice, TheLargestMarginThenTheSmallestErrorThenTheMostSamples)
{
    const struct {
        double fcpu, uart;
        UartPartner partner;
        int btr, brr;
    } cases[] = {
        // Against 16 samples every row of 13, 15 and 16 to 63 samples
        // tolerates the same: the exact divider wins.
        {16e6, 9600, UartPartner::Samples16, 49, 33},
        {16e6, 115200, UartPartner::Samples16, 46, 2},
        {14745600, 115200, UartPartner::Samples16, 32, 3},
        {20e6, 9600, UartPartner::Samples16, 15, 138},
        {32e6, 31250, UartPartner::Samples16, 32, 31},
        {14745600, 14400, UartPartner::Samples16, 32, 31},
        {8e6, 115200, UartPartner::Samples16, 23, 2},
        {16e6, 1e6, UartPartner::Samples16, 16, 0},
        // Like this end: this end's own margin, and of equal margins and
        // errors the most samples.
        {16e6, 9600, UartPartner::LikeThisEnd, 49, 33},
        {20e6, 9600, UartPartner::LikeThisEnd, 63, 32},
        {1728000, 9600, UartPartner::LikeThisEnd, 60, 2},
        {1497600, 9600, UartPartner::LikeThisEnd, 52, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fcpu << " Hz / " << c.uart << " bit/s");
        UartInputs inputs;
        inputs.partner = c.partner;
        const SearchTable<UartCandidate> table = uartTable(c.fcpu, c.uart, inputs);
        ASSERT_GE(table.opening, 0);
        const UartCandidate& chosen = table.rows[table.opening];
        EXPECT_EQ(chosen.btr, c.btr);
        EXPECT_EQ(chosen.brr, c.brr);
        EXPECT_TRUE(chosen.suits);
        // No row at four samples per bit or fewer suits, whatever its rate.
        EXPECT_TRUE(std::all_of(table.rows.begin(), table.rows.end(), [](const UartCandidate& r) {
            return r.btr >= kUartMinSamples || (!r.suits && r.tolerance == 0);
        }));
    }
}

// ±2 % of clock accuracy at 16 MHz / 9600 bit/s: more than a 16-sample
// partner leaves any row, less than this end alone takes.
TEST(UartChoice, ThePartnerDecidesWhatAnAccuracyLeaves)
{
    UartInputs inputs = frame("8N1", 2.0);
    EXPECT_EQ(uartTable(16e6, 9600, inputs).opening, -1);
    EXPECT_EQ(uartNoChoiceText(uartTable(16e6, 9600, inputs).rows, 16e6, 9600, inputs),
              "Keine UART-Einstellung für ±2 % Taktgenauigkeit mit einer Gegenstelle von 16 Abtastungen: "
              "höchstens ±1.83 %");
    inputs.partner = UartPartner::LikeThisEnd;
    const SearchTable<UartCandidate> table = uartTable(16e6, 9600, inputs);
    ASSERT_GE(table.opening, 0);
    EXPECT_EQ(table.rows[table.opening].btr, 49);
}

TEST(UartChoice, NoneWhereNoRowSuits)
{
    const struct {
        double fcpu, uart;
        UartInputs inputs;
        const char* why;
    } cases[] = {
        // An accuracy no row's margin takes: the largest margin rounded down.
        {16e6, 9600, frame("8N1", 2.5, UartPartner::LikeThisEnd),
         "Keine UART-Einstellung für ±2.5 % Taktgenauigkeit mit einer Gegenstelle wie diese Seite: höchstens ±2.30 %"},
        {16e6, 9600, frame("8N1", 2.307, UartPartner::LikeThisEnd),
         "Keine UART-Einstellung für ±2.307 % Taktgenauigkeit mit einer Gegenstelle wie diese Seite: höchstens "
         "±2.30 %"},
        {16e6, 9600, frame("8N1", 1.9),
         "Keine UART-Einstellung für ±1.9 % Taktgenauigkeit mit einer Gegenstelle von 16 Abtastungen: höchstens "
         "±1.83 %"},
        // 9 samples at 111,111 bit/s is 3.5 % off, beyond its ±1.67 %.
        {1e6, 115200, frame("8N1"),
         "Keine UART-Einstellung mit einer Gegenstelle von 16 Abtastungen: kein Ratenfehler passt in seine "
         "Toleranz"},
        // Exact only at 4 samples per bit and fewer.
        {1843200, 460800, frame("8N1", std::nullopt, UartPartner::Samples8),
         "Keine UART-Einstellung mit einer Gegenstelle von 8 Abtastungen: kein Ratenfehler passt in seine "
         "Toleranz"},
        {16e6, 0, frame("8N1"), "Keine UART-Einstellung innerhalb von 5 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const SearchTable<UartCandidate> table = uartTable(c.fcpu, c.uart, c.inputs);
        EXPECT_EQ(table.opening, -1);
        EXPECT_TRUE(std::none_of(table.rows.begin(), table.rows.end(),
                                 [](const UartCandidate& r) { return r.suits; }));
        EXPECT_EQ(uartNoChoiceText(table.rows, c.fcpu, c.uart, c.inputs), c.why);
    }
    // An accuracy just above the limit shown is shown with the digits that
    // tell the two apart.
    EXPECT_EQ(shortDecimalAbove(2.3001, 2.30), "2.3001");
    EXPECT_EQ(shortDecimalAbove(2.5, 2.30), "2.5");
    const SearchTable<UartCandidate> exact = uartTable(1843200, 460800);
    EXPECT_EQ(rowOf(exact, 4, 0).error, 0);
    EXPECT_EQ(rowOf(exact, 4, 0).tolerance, 0);
}

TEST(UartChoice, ARowExactlyAtItsBoundSuits)
{
    // 16 samples, 8N1: ±1.875 %, which no double holds. At 157,000 bit/s for
    // 160,000 the error is exactly that; at 78,900 for 80,000 it is 1.375 %
    // and the accuracy 0.5 % takes the rest.
    const struct {
        double fcpu, uart;
        std::optional<double> accuracy;
        bool suits;
    } cases[] = {
        {2512000, 160000, std::nullopt, true},
        {2512000, 160000, 1e-12, false},
        {1262400, 80000, 0.5, true},
        {1262400, 80000, 0.50000001, false},
        {1262400, 80000, 0.49999999, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fcpu << " / " << c.uart << " ± "
                                        << c.accuracy.value_or(0));
        const SearchTable<UartCandidate> table = uartTable(c.fcpu, c.uart, frame("8N1", c.accuracy));
        EXPECT_EQ(rowOf(table, 16, 0).suits, c.suits);
    }
}

} // namespace

namespace {

// A partner whose accuracy is given leaves this end the link's budget less
// that accuracy: 16 MHz, 115200 bit/s, 8 samples, BRR 16 (-2.12 %) against
// 16 samples takes 2.5 % - 0.01 %, where today's half is 1.25 %.
TEST(UartTolerance, AnAccuratePartnerLeavesThisEndTheRest)
{
    const std::vector<UartCandidate> rows = searchUart(16e6, 115200);
    const UartCandidate doubleSpeed = *std::find_if(
        rows.begin(), rows.end(), [](const UartCandidate& row) { return row.btr == 8 && row.brr == 16; });
    UartInputs inputs;
    EXPECT_FALSE(uartSuits(doubleSpeed, 16e6, 115200, inputs));
    inputs.partnerAccuracyPercent = 0.01;
    EXPECT_TRUE(uartSuits(doubleSpeed, 16e6, 115200, inputs));
    // The double 0.01 lies a little above 1/100: what it leaves, 2.4899...,
    // is shown rounded down as every bound is; 1/64 % leaves 2.484375 exactly.
    EXPECT_DOUBLE_EQ(shownUartTolerance(8, 10, UartPartner::Samples16, 2, 0.01), 2.48);
    EXPECT_DOUBLE_EQ(shownUartTolerance(8, 10, UartPartner::Samples16, 6, 0.015625), 2.484375);
    EXPECT_DOUBLE_EQ(100 * uartTolerance(8, 10, UartPartner::Samples16), 1.25);
    // An accuracy the budget does not hold leaves nothing, and nothing suits.
    inputs.partnerAccuracyPercent = 2.5;
    EXPECT_EQ(uartTolerance(8, 10, UartPartner::Samples16, 2.5), 0);
    EXPECT_FALSE(uartSuits(doubleSpeed, 16e6, 115200, inputs));
}

} // namespace
