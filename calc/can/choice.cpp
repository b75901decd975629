#include "calc/can/choice.h"

#include "calc/can/controller.h"
#include "calc/can/registers.h"
#include "calc/can/timing.h"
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

Merit meritOf(const CanCandidate& row, double wantedSamplePoint, int sjw)
{
    return {std::fabs(row.samplePoint - wantedSamplePoint), row.samplePoint,
            canTolerancePercent(row.prs, row.phs1, row.phs2, sjw),
            (row.prs + 1) * (row.brp + 1), canBitQuanta(row.prs, row.phs1, row.phs2)};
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

} // namespace

int chosenSjw(const CanCandidate& row)
{
    return familyRowSjw(ownCanFamily(), row.phs1 + 1, row.phs2 + 1) - 1;
}

bool chosenOversampling(const CanCandidate& row, double can)
{
    return familyRowThreeSamples(ownCanFamily(), row.brp + 1, can);
}

double recommendedSamplePoint(double can)
{
    return can > 800 ? 75.0 : can > 500 ? 80.0 : 87.5;
}

bool canRowUsable(const CanCandidate& row, bool onlySuitingBus)
{
    return canFieldsFit(row.prs, row.phs1, row.phs2) && (!onlySuitingBus || row.suitsBus);
}

namespace {

std::vector<std::size_t> smallestErrorRowsOf(const std::vector<CanCandidate>& rows,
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

std::vector<std::size_t> smallestErrorRows(const std::vector<CanCandidate>& rows,
                                           bool onlySuitingBus)
{
    return smallestErrorRowsOf(rows, [&](std::size_t i) { return canRowUsable(rows[i], onlySuitingBus); });
}

std::ptrdiff_t preferredCanRow(const std::vector<CanCandidate>& rows,
                               const std::function<bool(std::size_t)>& usable,
                               const std::function<int(std::size_t)>& sjwOf, double wantedSamplePoint)
{
    std::ptrdiff_t best = -1;
    Merit bestMerit{};
    for (std::size_t i : smallestErrorRowsOf(rows, usable)) {
        const Merit merit = meritOf(rows[i], wantedSamplePoint, sjwOf(i));
        if (best < 0 || better(merit, bestMerit)) {
            best = static_cast<std::ptrdiff_t>(i);
            bestMerit = merit;
        }
    }
    return best;
}

std::ptrdiff_t recommendedCanRow(const std::vector<CanCandidate>& rows, double can,
                                 bool onlySuitingBus, std::optional<int> sjw, std::optional<double> target)
{
    return preferredCanRow(
        rows, [&](std::size_t i) { return canRowUsable(rows[i], onlySuitingBus); },
        [&](std::size_t i) { return sjw.value_or(chosenSjw(rows[i])); },
        target.value_or(recommendedSamplePoint(can)));
}
