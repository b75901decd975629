#include "calc/can/bus.h"

#include "calc/can/choice.h"
#include "calc/can/exact_timing.h"
#include "calc/core/exact_figure.h"
#include "calc/core/rate_match.h"

#include <algorithm>
#include <cmath>
#include <gmpxx.h>

namespace {

// The |rate error| in percent, exactly: of the rate fcpu / divider against
// can, or the row's own without a rate.
mpq_class exactErrorPercent(const CanRow& row, double fcpu, std::optional<double> can)
{
    if (!can)
        return abs(mpq_class(row.error));
    return exactCanErrorPercent(fcpu, row.timing.bitPeriods(), *can);
}

// Whether the exact figures can be had: every number finite and no
// division by 0.
bool exactlyKnown(double fcpu, std::optional<double> can)
{
    return std::isfinite(fcpu) && (!can || (std::isfinite(*can) && *can != 0));
}

// The reach canBusReach gives, exactly: (propagation - 2 t_node) / (2 * 5
// ns/m).
mpq_class exactReachM(const CanTiming& timing, double fcpu, double nodeDelayNs)
{
    return (exactCanPropagationNs(timing, fcpu) - 2 * mpq_class(nodeDelayNs))
           / (2 * static_cast<long>(kCableDelayNsPerMetre));
}

// For doubles that are not all finite, the doubles' own comparison.
int signOf(double a, double b)
{
    return a > b ? 1 : a < b ? -1 : a == b ? 0 : 1;
}

} // namespace

bool validBusValue(double value)
{
    return std::isfinite(value) && value >= 0;
}

double canBusReach(const CanTiming& timing, double fcpu, double nodeDelayNs)
{
    return (canPropagationNs(timing, fcpu) - 2 * nodeDelayNs) / (2 * kCableDelayNsPerMetre);
}

double canMaxBusLength(const CanTiming& timing, double fcpu, double nodeDelayNs)
{
    return std::max(0.0, canBusReach(timing, fcpu, nodeDelayNs));
}

int canErrorAgainstTolerance(const CanRow& row, double accuracyPercent, double fcpu, std::optional<double> can)
{
    const double left = std::fabs(row.error) + accuracyPercent;
    const double tolerance = canTolerancePercent(row.timing);
    if (!std::isfinite(left) || !exactlyKnown(fcpu, can))
        return signOf(left, tolerance);
    return compareFigures(left, tolerance, 1 + accuracyPercent, [&] {
        return cmp(exactErrorPercent(row, fcpu, can) + mpq_class(accuracyPercent),
                   exactCanTolerancePercent(row.timing));
    });
}

double shownCanTolerance(const CanTiming& timing, int decimals)
{
    return roundedFigure(exactCanTolerancePercent(timing), decimals, Rounding::Down);
}

double shownCanReach(const CanTiming& timing, double fcpu, double nodeDelayNs)
{
    const double reach = canMaxBusLength(timing, fcpu, nodeDelayNs);
    if (!std::isfinite(reach) || !std::isfinite(nodeDelayNs) || !(fcpu > 0) || !std::isfinite(fcpu))
        return roundedFigure(reach, kReachDecimals, Rounding::Down);
    const mpq_class exact = exactReachM(timing, fcpu, nodeDelayNs);
    return sgn(exact) <= 0 ? 0.0 : roundedFigure(exact, kReachDecimals, Rounding::Down);
}

double shownSamplePoint(const CanTiming& timing)
{
    return roundedFigure(exactCanSamplePoint(timing),
                         kSamplePointDecimals, Rounding::HalfAwayFromZero);
}

double shownCanToleranceLeft(const CanRow& row, double fcpu, std::optional<double> can)
{
    if (!exactlyKnown(fcpu, can))
        return roundedFigure(canTolerancePercent(row.timing) - std::fabs(row.error), kToleranceDecimals,
                             Rounding::Down);
    return roundedFigure(exactCanTolerancePercent(row.timing) - exactErrorPercent(row, fcpu, can),
                         kToleranceDecimals, Rounding::Down);
}

bool canReaches(const CanTiming& timing, double fcpu, double nodeDelayNs, double lengthM)
{
    const double reach = canBusReach(timing, fcpu, nodeDelayNs);
    if (!std::isfinite(reach) || !std::isfinite(lengthM) || !std::isfinite(nodeDelayNs) || !(fcpu > 0))
        return reach >= lengthM;
    return compareFigures(reach, lengthM, 1 + lengthM,
                          [&] { return cmp(exactReachM(timing, fcpu, nodeDelayNs), mpq_class(lengthM)); })
           >= 0;
}

bool canSuitsBusAt(const CanRow& row, double fcpu, double can, const BusInputs& bus)
{
    return (!bus.asksTolerance() || canWithinTolerance(row, fcpu, can, bus))
           && canReachesAndSamplesInWindow(row, fcpu, bus);
}

bool canReachesAndSamplesInWindow(const CanRow& row, double fcpu, const BusInputs& bus)
{
    return (!bus.lengthM || canReaches(row.timing, fcpu, bus.nodeDelayNs, *bus.lengthM))
           && (!bus.samplePoint || canInSamplePointWindow(row, *bus.samplePoint));
}

bool canWithinTolerance(const CanRow& row, double fcpu, double can, const BusInputs& bus)
{
    return canErrorAgainstTolerance(row, bus.clockAccuracyPercent.value_or(0), fcpu, can) <= 0;
}

bool canInSamplePointWindow(const CanRow& row, const SamplePointRule& rule)
{
    if (!rule.window())
        return true;
    const mpq_class exact = exactCanSamplePoint(row.timing);
    const auto against = [&](double end) {
        return compareFigures(row.samplePoint, end, 100, [&] { return cmp(exact, mpq_class(end)); });
    };
    return against(rule.low) >= 0 && against(rule.high) <= 0;
}

double targetSamplePoint(const BusInputs& bus, double can)
{
    return bus.samplePoint ? bus.samplePoint->target() : recommendedSamplePoint(can);
}

SamplePointFault readSamplePointRule(const std::string& text, const Notation& notation,
                                     std::optional<SamplePointRule>& rule)
{
    rule.reset();
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return SamplePointFault::None;
    // The dash between the ends: an en dash, or a '-' after the first
    // number (a leading one would be a sign, and no end is below 0).
    std::size_t dash = text.find("\u2013");
    std::size_t dashLength = 3;
    if (dash == std::string::npos) {
        dash = text.find('-', first + 1);
        dashLength = 1;
    }
    const std::optional<double> low =
        parseNumber(std::string_view(text).substr(0, dash), notation);
    const std::optional<double> high =
        dash == std::string::npos ? low : parseNumber(std::string_view(text).substr(dash + dashLength), notation);
    if (!low || !high)
        return SamplePointFault::NotANumber;
    for (double end : {*low, *high})
        if (!(end >= kSamplePointMin && end <= kSamplePointMax))
            return SamplePointFault::OutOfRange;
    if (*low > *high)
        return SamplePointFault::Reversed;
    rule = SamplePointRule{*low, *high, dash != std::string::npos};
    return SamplePointFault::None;
}

bool canSuitsBus(const CanRow& row, double fcpu, double can, const BusInputs& bus)
{
    return row.encodable && canSuitsBusAt(row, fcpu, can, bus);
}
