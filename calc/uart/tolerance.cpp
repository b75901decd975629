#include "calc/uart/tolerance.h"

#include "calc/core/exact_figure.h"
#include "calc/core/rate_match.h"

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

const std::vector<UartPartner>& uartPartners()
{
    static const std::vector<UartPartner> partners = {UartPartner::Samples16, UartPartner::Samples8,
                                                      UartPartner::LikeThisEnd};
    return partners;
}

std::optional<int> partnerSamples(UartPartner partner)
{
    switch (partner) {
    case UartPartner::Samples16:
        return 16;
    case UartPartner::Samples8:
        return 8;
    case UartPartner::LikeThisEnd:
        break;
    }
    return std::nullopt;
}

namespace {

// ceil(N/2) - 2: the samples between the edge's uncertainty and the
// majority's outer sample, on one side of the bit's middle.
int spareSamples(int samplesPerBit)
{
    return samplesPerBit < kUartMinSamples ? 0 : (samplesPerBit + 1) / 2 - 2;
}

// A budget as a fraction of integers: spare / (N L).
struct Fraction {
    long long numerator;
    long long denominator;
};

Fraction budgetOf(int samplesPerBit, int frameBits)
{
    if (samplesPerBit < kUartMinSamples)
        return {0, 1};
    return {spareSamples(samplesPerBit), static_cast<long long>(samplesPerBit) * frameBits};
}

bool smaller(const Fraction& a, const Fraction& b)
{
    return a.numerator * b.denominator < b.numerator * a.denominator;
}

// Half the smaller budget of this end's and the partner's, as a fraction:
// every row's tolerance where the partner's accuracy is not given, in
// integers, so that a table of 262,144 rows costs no rationals.
Fraction halfBudgetOf(int samplesPerBit, int frameBits, std::optional<UartPartner> partner)
{
    Fraction budget = budgetOf(samplesPerBit, frameBits);
    if (partner)
        if (const std::optional<int> samples = partnerSamples(*partner)) {
            const Fraction other = budgetOf(*samples, frameBits);
            if (smaller(other, budget))
                budget = other;
        }
    return {budget.numerator, 2 * budget.denominator};
}

// The row's tolerance exactly: half the smaller budget, or what the
// partner's accuracy (percent) leaves of it, not below 0.
mpq_class toleranceOf(int samplesPerBit, int frameBits, std::optional<UartPartner> partner,
                      std::optional<double> partnerAccuracyPercent)
{
    const Fraction half = halfBudgetOf(samplesPerBit, frameBits, partner);
    const mpq_class halfExact(static_cast<long>(half.numerator), static_cast<long>(half.denominator));
    if (!partnerAccuracyPercent)
        return halfExact;
    const mpq_class left = 2 * halfExact - mpq_class(*partnerAccuracyPercent) / 100;
    return left > 0 ? left : mpq_class(0);
}

// The row's figures as exact rationals: the fraction |rate error| and the
// tolerance. The rate error is 1 - fcpu / (uart D) for D = BTR (BRR + 1);
// every double is a rational, and so are these.
struct ExactFigures {
    mpq_class error;
    mpq_class tolerance;
};

ExactFigures exactFigures(const UartCandidate& row, double fcpu, double uart, const UartInputs& inputs)
{
    const mpq_class wantedTimesDivider =
        mpq_class(uart) * (static_cast<long>(row.btr) * (row.brr + 1));
    mpq_class error = (wantedTimesDivider - mpq_class(fcpu)) / wantedTimesDivider;
    error = abs(error);
    return {error, toleranceOf(row.btr, inputs.frame.bits, inputs.partner, inputs.partnerAccuracyPercent)};
}

} // namespace

double uartBudget(int samplesPerBit, int frameBits)
{
    const Fraction budget = budgetOf(samplesPerBit, frameBits);
    return static_cast<double>(budget.numerator) / static_cast<double>(budget.denominator);
}

double uartTolerance(int samplesPerBit, int frameBits, UartPartner partner,
                     std::optional<double> partnerAccuracyPercent)
{
    if (!partnerAccuracyPercent) {
        const Fraction tolerance = halfBudgetOf(samplesPerBit, frameBits, partner);
        return static_cast<double>(tolerance.numerator) / static_cast<double>(tolerance.denominator);
    }
    // The exact difference toward 0, so that the double never reads above
    // the bound it stands for.
    return toleranceOf(samplesPerBit, frameBits, partner, partnerAccuracyPercent).get_d();
}

bool partnerLimits(int samplesPerBit, int frameBits, UartPartner partner)
{
    const std::optional<int> samples = partnerSamples(partner);
    return samples && smaller(budgetOf(*samples, frameBits), budgetOf(samplesPerBit, frameBits));
}

double shownUartTolerance(int samplesPerBit, int frameBits, std::optional<UartPartner> partner, int decimals,
                          std::optional<double> partnerAccuracyPercent)
{
    if (partnerAccuracyPercent)
        return roundedFigure(100 * toleranceOf(samplesPerBit, frameBits, partner, partnerAccuracyPercent), decimals,
                             Rounding::Down);
    // 100 times the fraction, down to the decimals, in integers.
    const Fraction tolerance = halfBudgetOf(samplesPerBit, frameBits, partner);
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const long long whole = 100LL * tolerance.numerator * scale / tolerance.denominator;
    return static_cast<double>(whole) / static_cast<double>(scale);
}

double shownUartToleranceLeft(const UartCandidate& row, double fcpu, double uart, const UartInputs& inputs)
{
    if (!std::isfinite(fcpu) || !std::isfinite(uart) || uart == 0)
        return roundedFigure(row.tolerance - std::fabs(row.error), kToleranceDecimals, Rounding::Down);
    const ExactFigures exact = exactFigures(row, fcpu, uart, inputs);
    return roundedFigure(100 * (exact.tolerance - exact.error), kToleranceDecimals, Rounding::Down);
}

bool uartSuits(const UartCandidate& row, double fcpu, double uart, const UartInputs& inputs)
{
    if (row.btr < kUartMinSamples || !std::isfinite(fcpu) || !std::isfinite(uart) || uart == 0)
        return false;
    const double accuracy = inputs.clockAccuracyPercent.value_or(0);
    const double tolerance =
        100 * uartTolerance(row.btr, inputs.frame.bits, inputs.partner, inputs.partnerAccuracyPercent);
    // |error| + accuracy <= tolerance, a tolerance above 0.
    return tolerance > 0 && compareFigures(std::fabs(row.error) + accuracy, tolerance, 1 + accuracy, [&] {
               const ExactFigures exact = exactFigures(row, fcpu, uart, inputs);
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
        // The same divider has the same rate error, and the same tolerance
        // double the same fraction (a double tells fractions of such small
        // terms apart): the two tie exactly, and the samples decide. Against
        // one partner many rows share a tolerance.
        if (row.btr * (row.brr + 1) == chosen.btr * (chosen.brr + 1) && row.tolerance == chosen.tolerance) {
            if (row.btr > chosen.btr)
                best = static_cast<std::ptrdiff_t>(i);
            continue;
        }
        const auto exact = [&](const UartCandidate& r) { return exactFigures(r, fcpu, uart, inputs); };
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
            // Of equal margins and errors, the most samples per bit.
            if (error > 0 || (error == 0 && row.btr <= chosen.btr))
                continue;
        }
        best = static_cast<std::ptrdiff_t>(i);
    }
    return best;
}
