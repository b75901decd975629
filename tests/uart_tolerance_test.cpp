// How much clock difference a UART setting leaves its receiver, and the
// setting handed out: the worked examples of the model and its edges.

#include "calc/search_tables.h"
#include "calc/text_format.h"
#include "calc/uart_text.h"
#include "calc/uart_tolerance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

UartInputs frame(const char* name, std::optional<double> accuracy = std::nullopt)
{
    return {*uartFrameNamed(name), accuracy};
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

TEST(UartTolerance, HalfOfWhatTheFrameLeavesBetweenTheTwoClocks)
{
    const struct {
        int samples;
        const char* frame;
        double tolerance;
    } cases[] = {
        {0, "8N1", 0},   {4, "8N1", 0},         {4, "9N1", 0},
        {5, "8N1", 0.01}, {8, "8N1", 0.0125},   {16, "8N1", 0.01875},  // the application notes' 2.5 and 3.75 % between the two ends
        {63, "8N1", 30.0 / 1260}, {16, "7E1", 0.01875}, {8, "7E1", 0.0125},
        {16, "9N1", 6.0 / 352},   {5, "9N1", 1.0 / 110}, {63, "9N1", 30.0 / 1386},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(uartTolerance(c.samples, uartFrameNamed(c.frame)->bits), c.tolerance)
            << c.samples << " samples, " << c.frame;
    EXPECT_EQ(uartFrameNamed("8N2")->bits, 10) << "the second stop bit is never sampled";
    EXPECT_EQ(uartFrameNamed("8E1")->bits, 11);
    EXPECT_FALSE(uartFrameNamed("8N3"));
}

TEST(UartChoice, TheLargestMarginThenTheSmallestError)
{
    const struct {
        double fcpu, uart;
        int btr, brr;
        double tolerance;
    } cases[] = {
        {16e6, 9600, 49, 33, 2.3469},
        {16e6, 115200, 46, 2, 2.2826},
        {14745600, 115200, 32, 3, 2.1875},
        {20e6, 9600, 63, 32, 2.3810},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fcpu << " Hz / " << c.uart << " bit/s");
        const SearchTable<UartCandidate> table = uartTable(c.fcpu, c.uart);
        ASSERT_GE(table.opening, 0);
        const UartCandidate& chosen = table.rows[table.opening];
        EXPECT_EQ(chosen.btr, c.btr);
        EXPECT_EQ(chosen.brr, c.brr);
        EXPECT_NEAR(chosen.tolerance, c.tolerance, 1e-4);
        EXPECT_TRUE(chosen.suits);
        // No row at one sample per bit, whatever its rate.
        EXPECT_TRUE(std::all_of(table.rows.begin(), table.rows.end(), [](const UartCandidate& r) {
            return r.btr >= kUartMinSamples || (!r.suits && r.tolerance == 0);
        }));
    }
    // At 20 MHz a smaller error exists, with less room for the clocks.
    const SearchTable<UartCandidate> table = uartTable(20e6, 9600);
    const UartCandidate& closer = rowOf(table, 6, 346);
    EXPECT_LT(std::fabs(closer.error), std::fabs(table.rows[table.opening].error));
    EXPECT_NEAR(closer.tolerance, 0.8333, 1e-4);
}

TEST(UartChoice, NoneWhereNoRowSuits)
{
    const struct {
        double fcpu, uart;
        UartInputs inputs;
        const char* why;
    } cases[] = {
        // An accuracy no row's margin takes: the largest margin rounded down.
        {16e6, 9600, frame("8N1", 2.5),
         "Keine UART-Einstellung für ±2.5 % Taktgenauigkeit: höchstens ±2.30 %"},
        {16e6, 9600, frame("8N1", 2.307),
         "Keine UART-Einstellung für ±2.307 % Taktgenauigkeit: höchstens ±2.30 %"},
        // 9 samples at 111,111 bit/s is 3.5 % off, beyond its ±1.67 %.
        {1e6, 115200, frame("8N1"), "Keine UART-Einstellung: kein Ratenfehler passt in seine Toleranz"},
        // Exact only at 4 samples per bit and fewer.
        {1843200, 460800, frame("8N1"),
         "Keine UART-Einstellung: kein Ratenfehler passt in seine Toleranz"},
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
