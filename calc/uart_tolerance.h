#pragma once

#include "calc/uart_search.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How much clock difference a UART setting leaves a receiver, and the
// setting to use. BTR is the number of samples per bit: the receiver finds
// the start edge to within one sample and decides each bit by the majority
// of three samples around its middle. Over a frame of L bits up to and
// including the first stop bit, the two ends' clocks may then differ by
// (ceil(N/2) - 2) / (N L); each end takes half of that.

// A frame as a UART is set up for it ("8N1": 8 data bits, no parity, one
// stop bit) and its length up to and including the first stop bit.
struct UartFrame {
    const char* name;
    int bits;
};

// The frames the window and varnolt-calc offer, 8N1 first.
const std::vector<UartFrame>& uartFrames();

// The frame of that name; none for a name not in uartFrames().
std::optional<UartFrame> uartFrameNamed(std::string_view name);

// The frame the window and varnolt-calc start with.
UartFrame defaultUartFrame();

// What the UART choice takes besides the clock and the rate.
struct UartInputs {
    UartFrame frame = defaultUartFrame();
    std::optional<double> clockAccuracyPercent;  // ± % over temperature and age; none: 0
};

// The fewest samples per bit that leave any tolerance: at 4 or fewer a
// receiver cannot tell a bit's middle.
constexpr int kUartMinSamples = 5;

// One end's tolerance as a fraction (0.01875 for ±1.875 %):
// (ceil(N/2) - 2) / (2 N L), 0 for N below kUartMinSamples.
double uartTolerance(int samplesPerBit, int frameBits);

// The tolerance in percent as shown with that many decimals (at most 9):
// rounded down on its exact value (figure_rounding).
double shownUartTolerance(int samplesPerBit, int frameBits, int decimals);

// What the row's tolerance leaves beside its |rate error| against the
// wanted rate, in percent, rounded down on the exact value to
// kToleranceDecimals: the largest clock accuracy it takes.
double shownUartToleranceLeft(const UartCandidate& row, double fcpu, double uart, int frameBits);

// Whether the row suits: its tolerance is above 0 and its |rate error|
// plus the clock accuracy is at most that tolerance. Decided on the exact
// values of the doubles given, the rate being fcpu / (BTR (BRR + 1)): a
// row exactly at the bound suits.
bool uartSuits(const UartCandidate& row, double fcpu, double uart, const UartInputs& inputs);

// The setting to use among rows given in table order, whose tolerance and
// suits are filled in: of the rows that suit, the largest margin
// (tolerance less |error|), then the smallest |error|, then the first in
// the table, each compared exactly. -1 where no row suits: a UART's other
// end is rarely clocked as this one, so a setting that does not suit is
// never handed out.
std::ptrdiff_t chosenUartRow(const std::vector<UartCandidate>& rows, double fcpu, double uart,
                             const UartInputs& inputs);
