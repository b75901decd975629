#include "calc/core/rate_match.h"

#include <gmpxx.h>

bool quotientCloseEnough(double numerator, double divider, double wanted)
{
    const double rate = numerator / divider;
    if (!std::isfinite(rate) || !std::isfinite(wanted) || !(divider > 0))
        return closeEnough(rate, wanted);
    // Where rounding cannot decide, the doubles do: signs that differ never
    // pass, two negative values always do (the smaller is the farther from
    // 0), and two positive ones far enough from 95 % pass by their quotient.
    constexpr double kept = (100 - kSearchSpanPercent) / 100.0;
    if (std::isnormal(rate) && std::isnormal(wanted)) {
        if ((rate > 0) != (wanted > 0))
            return false;
        if (rate < 0)
            return true;
        const double ratio = rate < wanted ? rate / wanted : wanted / rate;
        if (ratio > kept + 1e-12)
            return true;
        if (ratio < kept - 1e-12)
            return false;
    }
    const mpq_class exactRate = mpq_class(numerator) / mpq_class(divider);
    const mpq_class exactWanted(wanted);
    const bool rateLower = exactRate < exactWanted;
    const mpq_class& low = rateLower ? exactRate : exactWanted;
    const mpq_class& high = rateLower ? exactWanted : exactRate;
    if (high > 0)
        return 100 * low > (100 - kSearchSpanPercent) * high;
    if (high < 0)
        return 100 * low < (100 - kSearchSpanPercent) * high;
    return false;
}
