#include "calc/can/choice.h"

#include "calc/core/rate_match.h"

#include <algorithm>
#include <cmath>

namespace {

// The figures the rules after the first compare, in percent.
struct Merit {
    double samplePointDistance;
    double samplePoint;
    double tolerance;
    int propagationClocks;
    int quanta;
};

Merit meritOf(const CanRow& row, double wantedSamplePoint)
{
    const CanTiming& t = row.timing;
    return {std::fabs(row.samplePoint - wantedSamplePoint), row.samplePoint, canTolerancePercent(t),
            t.prop * t.quantumPeriods, t.bitQuanta()};
}

// Whether a is the better setting under every rule after the first, for
// two rows of equal |error|; false when they are equal under all of them,
// so that the earlier row stays.
bool better(const Merit& a, const Merit& b)
{
    if (std::fabs(a.samplePointDistance - b.samplePointDistance) > kEqualPercent)
        return a.samplePointDistance < b.samplePointDistance;
    if (std::fabs(a.samplePoint - b.samplePoint) > kEqualPercent)
        return a.samplePoint < b.samplePoint;
    if (std::fabs(a.tolerance - b.tolerance) > kEqualPercent)
        return a.tolerance > b.tolerance;
    if (a.propagationClocks != b.propagationClocks)
        return a.propagationClocks > b.propagationClocks;
    return a.quanta > b.quanta;
}

std::vector<std::size_t> smallestErrorRowsOf(const std::vector<CanRow>& rows,
                                             const std::function<bool(std::size_t)>& usable)
{
    double smallest = HUGE_VAL;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (usable(i))
            smallest = std::min(smallest, std::fabs(rows[i].error));
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (usable(i) && std::fabs(rows[i].error) <= smallest + kEqualPercent)
            found.push_back(i);
    return found;
}

} // namespace

double recommendedSamplePoint(double can)
{
    return can > 800 ? 75.0 : can > 500 ? 80.0 : 87.5;
}

bool canTimingChoosable(const CanTiming& timing)
{
    return timing.phase1 >= 1 && timing.phase2 >= 2;
}

bool canRowUsable(const CanRow& row, bool onlySuitingBus)
{
    return row.encodable && canTimingChoosable(row.timing) && (!onlySuitingBus || row.suitsBus);
}

std::vector<std::size_t> smallestErrorRows(const std::vector<CanRow>& rows, bool onlySuitingBus)
{
    return smallestErrorRowsOf(rows, [&](std::size_t i) { return canRowUsable(rows[i], onlySuitingBus); });
}

std::ptrdiff_t preferredCanRow(const std::vector<CanRow>& rows, const std::function<bool(std::size_t)>& usable,
                               double wantedSamplePoint)
{
    std::ptrdiff_t best = -1;
    Merit bestMerit{};
    for (std::size_t i : smallestErrorRowsOf(rows, usable)) {
        const Merit merit = meritOf(rows[i], wantedSamplePoint);
        if (best < 0 || better(merit, bestMerit)) {
            best = static_cast<std::ptrdiff_t>(i);
            bestMerit = merit;
        }
    }
    return best;
}

std::ptrdiff_t recommendedCanRow(const std::vector<CanRow>& rows, double can, bool onlySuitingBus,
                                 std::optional<double> target)
{
    return preferredCanRow(
        rows, [&](std::size_t i) { return canRowUsable(rows[i], onlySuitingBus); },
        target.value_or(recommendedSamplePoint(can)));
}
