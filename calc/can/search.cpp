#include "calc/can/search.h"

#include "calc/can/exact_timing.h"
#include "calc/core/rate_match.h"

#include <cmath>
#include <optional>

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

std::vector<CanRow> searchCan(const CanFamily& family, double fcpu, double can)
{
    return searchCanPhase(family, CanPhase::Arbitration, fcpu, can);
}

std::vector<CanRow> searchCanPhase(const CanFamily& family, CanPhase phase, double fcpu, double can)
{
    std::vector<CanRow> rows;
    const CanPhaseLimits& limits = familyLimits(family, phase);
    const bool split = splitsTseg1(family, phase);
    const FamilyListing* listing = phase == CanPhase::Arbitration && family.listing ? &*family.listing : nullptr;
    const LengthRange prop = listing ? listing->prop : limits.prop;
    const LengthRange phase1 = listing ? listing->phase1 : limits.phase1;
    const LengthRange phase2 = listing ? listing->phase2 : limits.phase2;
    const int mostQuanta = listing ? 1 + prop.max + phase1.max + phase2.max : 1 + limits.tseg1.max + phase2.max;
    const int fewestQuanta = listing ? 1 + prop.min + phase1.min + phase2.min : 1 + limits.tseg1.min + phase2.min;
    std::vector<char> listed(mostQuanta + 1);
    for (int divider = limits.divider.min; divider <= limits.divider.max; ++divider) {
        const int periods = family.clockPerQuantum * divider;
        bool any = false;
        for (int quanta = fewestQuanta; quanta <= mostQuanta; ++quanta) {
            listed[quanta] = canBitListed(fcpu, periods, can, quanta);
            any = any || listed[quanta];
        }
        if (!any)
            continue;
        const bool threeSamples = phase == CanPhase::Arbitration && familyRowThreeSamples(family, divider, can);
        const auto add = [&](CanTiming timing) {
            // Propagation and phase 1 apart may add up beyond TSEG1's range.
            const int quanta = timing.bitQuanta();
            if (quanta > mostQuanta || !listed[quanta])
                return;
            const double rate = canRateKbit(timing, fcpu);
            timing.sjw = familyRowSjw(family, timing.phase1, timing.phase2, phase);
            timing.threeSamples = threeSamples;
            const CanRefusal::Kind fault = familyTimingFault(family, timing, phase).kind;
            // A listing lists what the registers' ranges do not hold.
            const bool encodable = fault == CanRefusal::Kind::None;
            if (encodable || (listing && fault == CanRefusal::Kind::Range))
                rows.push_back({timing, rate, errorPercent(rate, can), canSamplePoint(timing), encodable});
        };
        if (split) {
            for (int tseg1 = limits.tseg1.min; tseg1 <= limits.tseg1.max; ++tseg1)
                for (int two = phase2.min; two <= phase2.max; ++two)
                    if (listed[1 + tseg1 + two])
                        add(splitTseg1(periods, tseg1, two, 0, false, phase));
        } else {
            for (int p = prop.min; p <= prop.max; ++p)
                for (int one = phase1.min; one <= phase1.max; ++one) {
                    const int longest = listing && listing->phase2AtMostPhase1 ? std::min(phase2.max, one) : phase2.max;
                    for (int two = phase2.min; two <= longest; ++two)
                        add({periods, p, one, two, 0, false});
                }
        }
    }
    return rows;
}
