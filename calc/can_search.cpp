#include "can_search.h"

#include "can_timing.h"
#include "rate_match.h"

#include <cmath>

std::vector<CanCandidate> searchCan(double fcpu, double can)
{
    std::vector<CanCandidate> rows;
    for (int brp = 0; brp < kCanBrpCount; ++brp) {
        const double tq = (brp + 1) / (fcpu / 1000000);  // microseconds
        const double wantedQuanta = 1000 / tq / can;
        for (int prs = 1; prs <= kCanSegmentMax; ++prs) {
            for (int phs1 = 1; phs1 <= kCanSegmentMax; ++phs1) {
                for (int phs2 = 1; phs2 <= phs1; ++phs2) {
                    const int quanta = canBitQuanta(prs, phs1, phs2);
                    if (!(std::fabs(wantedQuanta - quanta) < 1.0))
                        continue;
                    // One division by the exact divider product, so that
                    // settings with the same product have the same figures.
                    const double rate = fcpu / ((brp + 1) * quanta * 1000);
                    if (!closeEnough(rate, can))
                        continue;
                    rows.push_back({brp, prs, phs1, phs2, rate, errorPercent(rate, can),
                                    canSamplePoint(prs, phs1, phs2)});
                }
            }
        }
    }
    return rows;
}
