#include "calc/can/search.h"

#include "calc/can/timing.h"
#include "calc/core/rate_match.h"

#include <cmath>
#include <gmpxx.h>

namespace {

// The ideal fcpu / (periods 1000 can) quanta lies within one quantum of the
// bit, strictly, on the exact quotient: for the few bits whose distance the
// doubles put at 1 give or take their rounding.
bool exactlyWithinOneQuantum(double fcpu, long periods, double can, int quanta)
{
    const mpq_class exact = mpq_class(fcpu) / (mpq_class(can) * (1000L * periods));
    return abs(exact - quanta) < 1;
}

} // namespace

bool canBitListed(double fcpu, long periods, double can, int quanta)
{
    const double wantedQuanta = fcpu / (1000.0 * periods * can);
    // Within one quantum of the ideal, strictly; where the doubles put it
    // at the edge, exactly.
    const double off = std::fabs(wantedQuanta - quanta);
    const double rounding = 1e-9 * (1 + quanta);
    if (!(off < 1 + rounding))
        return false;
    if (off > 1 - rounding && !exactlyWithinOneQuantum(fcpu, periods, can, quanta))
        return false;
    return quotientCloseEnough(fcpu, double(periods) * quanta * 1000.0, can);
}

std::vector<CanCandidate> searchCan(double fcpu, double can)
{
    std::vector<CanCandidate> rows;
    constexpr int kMostQuanta = 4 + 3 * kCanSegmentMax;
    for (int brp = 0; brp < kCanBrpCount; ++brp) {
        // Whether a bit of that many quanta is listed depends on BRP and the
        // quanta alone: decided once for each.
        bool listed[kMostQuanta + 1] = {};
        for (int quanta = canBitQuanta(1, 1, 1); quanta <= kMostQuanta; ++quanta)
            listed[quanta] = canBitListed(fcpu, brp + 1, can, quanta);
        for (int prs = 1; prs <= kCanSegmentMax; ++prs) {
            for (int phs1 = 1; phs1 <= kCanSegmentMax; ++phs1) {
                for (int phs2 = 1; phs2 <= phs1; ++phs2) {
                    const int quanta = canBitQuanta(prs, phs1, phs2);
                    if (!listed[quanta])
                        continue;
                    const double rate = canRateKbit(fcpu, long(brp + 1) * quanta);
                    rows.push_back({brp, prs, phs1, phs2, rate, errorPercent(rate, can),
                                    canSamplePoint(prs, phs1, phs2)});
                }
            }
        }
    }
    return rows;
}
