#include "calc/can/search.h"

#include "calc/can/controller.h"
#include "calc/can/exact_timing.h"
#include "calc/can/timing.h"
#include "calc/core/rate_match.h"

#include <cmath>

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
    // The one search over the own controller's description, its rows as
    // the own register values.
    std::vector<CanCandidate> rows;
    for (const FamilyRow& row : searchFamily(ownCanFamily(), fcpu, can)) {
        const FamilyTiming& t = row.timing;
        rows.push_back({t.divider - 1, t.prop - 1, t.phase1 - 1, t.phase2 - 1, row.rate, row.error, row.samplePoint});
    }
    return rows;
}
