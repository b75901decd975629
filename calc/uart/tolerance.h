#pragma once

#include "calc/uart/search.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How much clock difference a UART link leaves, and the setting to use.
// BTR is the number of samples per bit: a receiver finds the start edge to
// within one sample and decides each bit by the majority of three samples
// around its middle. Over a frame of L bits up to and including the first
// stop bit, a receiver of N samples per bit takes a clock difference
// between the two ends of its budget (ceil(N/2) - 2) / (N L). A link has
// two receivers, this end's and the other end's; each end may take half
// of the smaller budget.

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

// The receiver at the link's other end: 16 samples per bit (a PC's or a
// USB adapter's UART, most microcontrollers: the default), 8, or one that
// samples as this end does.
enum class UartPartner { Samples16, Samples8, LikeThisEnd };

// The partners the window and varnolt-calc offer, the default first.
const std::vector<UartPartner>& uartPartners();

// The partner's samples per bit; none for LikeThisEnd.
std::optional<int> partnerSamples(UartPartner partner);

// What the UART choice takes besides the clock and the rate.
struct UartInputs {
    UartFrame frame = defaultUartFrame();
    std::optional<double> clockAccuracyPercent;  // ± % over temperature and age; none: 0
    UartPartner partner = UartPartner::Samples16;
    // The other end's clock accuracy, ± %; none: as this end's, each end
    // taking half of the link's budget.
    std::optional<double> partnerAccuracyPercent;
};

// The fewest samples per bit that leave any tolerance: at 4 or fewer a
// receiver cannot tell a bit's middle.
constexpr int kUartMinSamples = 5;

// A receiver's budget as a fraction (0.0375 for 3.75 %):
// (ceil(N/2) - 2) / (N L), 0 for N below kUartMinSamples.
double uartBudget(int samplesPerBit, int frameBits);

// What this end of the link may take as a fraction, the row's tolerance:
// of the smaller of this end's budget (samplesPerBit) and the partner's,
// half; or, where the partner's accuracy is given (percent), what that
// accuracy leaves of it (0 where it leaves nothing): a PC's crystal of
// ±0.01 % leaves this end almost all of it.
double uartTolerance(int samplesPerBit, int frameBits, UartPartner partner,
                     std::optional<double> partnerAccuracyPercent = std::nullopt);

// The tolerance in percent as shown with that many decimals (at most 9):
// rounded down on its exact value (figure_rounding). Without a partner
// this end's own half.
double shownUartTolerance(int samplesPerBit, int frameBits, std::optional<UartPartner> partner, int decimals,
                          std::optional<double> partnerAccuracyPercent = std::nullopt);

// Whether the partner's budget, not this end's, is the smaller: then the
// row's tolerance is the partner's half.
bool partnerLimits(int samplesPerBit, int frameBits, UartPartner partner);

// What the row's tolerance leaves beside its |rate error| against the
// wanted rate, in percent, rounded down on the exact value to
// kToleranceDecimals: the largest clock accuracy it takes.
double shownUartToleranceLeft(const UartCandidate& row, double fcpu, double uart, const UartInputs& inputs);

// Whether the row suits: its tolerance is above 0 and its |rate error|
// plus the clock accuracy is at most that tolerance. Decided on the exact
// values of the doubles given, the rate being fcpu / (BTR (BRR + 1)): a
// row exactly at the bound suits.
bool uartSuits(const UartCandidate& row, double fcpu, double uart, const UartInputs& inputs);

// The setting to use among rows given in table order, whose tolerance and
// suits are filled in: of the rows that suit, the largest margin
// (tolerance less |error|), then the smallest |error|, then the most
// samples per bit, then the first in the table, each compared exactly. -1 where no row suits: a UART's other
// end is rarely clocked as this one, so a setting that does not suit is
// never handed out.
std::ptrdiff_t chosenUartRow(const std::vector<UartCandidate>& rows, double fcpu, double uart,
                             const UartInputs& inputs);
