#include "uart_tolerance.h"

#include "exact_figure.h"
#include "rate_match.h"

#include <gmpxx.h>

#include <cmath>

const std::vector<UartFrame>& uartFrames()
{
    // Start, data and parity bits and the first stop bit: a second stop
    // bit comes after the last sample the receiver takes.
    static const std::vector<UartFrame> frames = {
        {"8N1", 10}, {"7E1", 10}, {"7O1", 10}, {"8E1", 11},
        {"8O1", 11}, {"8N2", 10}, {"9N1", 11},
    };
    return frames;
}

std::optional<UartFrame> uartFrameNamed(std::string_view name)
{
    for (const UartFrame& frame : uartFrames())
        if (name == frame.name)
            return frame;
    return std::nullopt;
}

UartFrame defaultUartFrame()
{
    return uartFrames().front();
}

namespace {

// ceil(N/2) - 2: the samples between the edge's uncertainty and the
// majority's outer sample, on one side of the bit's middle.
int spareSamples(int samplesPerBit)
{
    return samplesPerBit < kUartMinSamples ? 0 : (samplesPerBit + 1) / 2 - 2;
}

// The row's figures as exact rationals: the fraction |rate error| and the
// tolerance. The rate error is 1 - fcpu / (uart D) for D = BTR (BRR + 1);
// every double is a rational, and so are these.
struct ExactFigures {
    mpq_class error;
    mpq_class tolerance;
};

ExactFigures exactFigures(const UartCandidate& row, double fcpu, double uart, int frameBits)
{
    const mpq_class wantedTimesDivider =
        mpq_class(uart) * (static_cast<long>(row.btr) * (row.brr + 1));
    mpq_class error = (wantedTimesDivider - mpq_class(fcpu)) / wantedTimesDivider;
    error = abs(error);
    const mpq_class tolerance(spareSamples(row.btr), 2L * row.btr * frameBits);
    return {error, tolerance};
}

} // namespace

double shownUartTolerance(int samplesPerBit, int frameBits, int decimals)
{
    // 100 (ceil(N/2) - 2) / (2 N L), down to the decimals, in integers.
    if (samplesPerBit < kUartMinSamples)
        return 0;
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const long long whole = 100LL * spareSamples(samplesPerBit) * scale / (2LL * samplesPerBit * frameBits);
    return static_cast<double>(whole) / static_cast<double>(scale);
}

double shownUartToleranceLeft(const UartCandidate& row, double fcpu, double uart, int frameBits)
{
    if (!std::isfinite(fcpu) || !std::isfinite(uart) || uart == 0)
        return roundedFigure(row.tolerance - std::fabs(row.error), kToleranceDecimals, Rounding::Down);
    const ExactFigures exact = exactFigures(row, fcpu, uart, frameBits);
    return roundedFigure(100 * (exact.tolerance - exact.error), kToleranceDecimals, Rounding::Down);
}

double uartTolerance(int samplesPerBit, int frameBits)
{
    if (samplesPerBit < kUartMinSamples)
        return 0;
    return static_cast<double>(spareSamples(samplesPerBit)) / (2.0 * samplesPerBit * frameBits);
}

bool uartSuits(const UartCandidate& row, double fcpu, double uart, const UartInputs& inputs)
{
    if (row.btr < kUartMinSamples || !std::isfinite(fcpu) || !std::isfinite(uart) || uart == 0)
        return false;
    const double accuracy = inputs.clockAccuracyPercent.value_or(0);
    const double tolerance = 100 * uartTolerance(row.btr, inputs.frame.bits);
    // |error| + accuracy <= tolerance.
    return compareFigures(std::fabs(row.error) + accuracy, tolerance, 1 + accuracy, [&] {
               const ExactFigures exact = exactFigures(row, fcpu, uart, inputs.frame.bits);
               return cmp(exact.error * 100 + mpq_class(accuracy), exact.tolerance * 100);
           }) <= 0;
}

std::ptrdiff_t chosenUartRow(const std::vector<UartCandidate>& rows, double fcpu, double uart,
                             const UartInputs& inputs)
{
    std::ptrdiff_t best = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const UartCandidate& row = rows[i];
        if (!row.suits)
            continue;
        if (best < 0) {
            best = static_cast<std::ptrdiff_t>(i);
            continue;
        }
        const UartCandidate& chosen = rows[best];
        const auto exact = [&](const UartCandidate& r) {
            return exactFigures(r, fcpu, uart, inputs.frame.bits);
        };
        const int margin = compareFigures(
            row.tolerance - std::fabs(row.error), chosen.tolerance - std::fabs(chosen.error), 1,
            [&] {
                const ExactFigures a = exact(row), b = exact(chosen);
                return cmp(a.tolerance - a.error, b.tolerance - b.error);
            });
        if (margin < 0)
            continue;
        if (margin == 0) {
            const int error = compareFigures(std::fabs(row.error), std::fabs(chosen.error), 1,
                                             [&] { return cmp(exact(row).error, exact(chosen).error); });
            if (error >= 0)
                continue;
        }
        best = static_cast<std::ptrdiff_t>(i);
    }
    return best;
}
