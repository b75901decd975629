#include "can_recommend.h"

#include "can_registers.h"
#include "can_timing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEqual = 1e-9;  // percentage points

// The figures the rules after the first compare, in percent.
struct Merit {
    double samplePointDistance;
    double samplePoint;
    double tolerance;
    int propagationClocks;
    int quanta;
};

Merit meritOf(const CanCandidate& row, double wantedSamplePoint)
{
    return {std::fabs(row.samplePoint - wantedSamplePoint), row.samplePoint,
            100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, chosenSjw(row)),
            (row.prs + 1) * (row.brp + 1), canBitQuanta(row.prs, row.phs1, row.phs2)};
}

// Whether a is the better setting under every rule after the first, for
// two rows of equal |error|; false when they are equal under all of them,
// so that the earlier row stays.
bool better(const Merit& a, const Merit& b)
{
    if (std::fabs(a.samplePointDistance - b.samplePointDistance) > kEqual)
        return a.samplePointDistance < b.samplePointDistance;
    if (std::fabs(a.samplePoint - b.samplePoint) > kEqual)
        return a.samplePoint < b.samplePoint;
    if (std::fabs(a.tolerance - b.tolerance) > kEqual)
        return a.tolerance > b.tolerance;
    if (a.propagationClocks != b.propagationClocks)
        return a.propagationClocks > b.propagationClocks;
    return a.quanta > b.quanta;
}

} // namespace

int chosenSjw(const CanCandidate& row)
{
    return std::min(kSjwMax, row.phs2);
}

bool chosenOversampling(const CanCandidate& row, double can)
{
    return row.brp > 0 && can <= 125;
}

double recommendedSamplePoint(double can)
{
    return can > 800 ? 75.0 : can > 500 ? 80.0 : 87.5;
}

std::ptrdiff_t recommendedCanRow(const std::vector<CanCandidate>& rows, double can,
                                 bool onlySuitingBus)
{
    const auto considered = [&](const CanCandidate& row) {
        return canFieldsFit(row.prs, row.phs1, row.phs2) && (!onlySuitingBus || row.suitsBus);
    };
    double smallestError = HUGE_VAL;
    for (const CanCandidate& row : rows)
        if (considered(row))
            smallestError = std::min(smallestError, std::fabs(row.error));

    const double wantedSamplePoint = recommendedSamplePoint(can);
    std::ptrdiff_t best = -1;
    Merit bestMerit{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CanCandidate& row = rows[i];
        if (!considered(row) || !(std::fabs(row.error) <= smallestError + kEqual))
            continue;
        const Merit merit = meritOf(row, wantedSamplePoint);
        if (best < 0 || better(merit, bestMerit)) {
            best = static_cast<std::ptrdiff_t>(i);
            bestMerit = merit;
        }
    }
    return best;
}
