#pragma once

#include <cmath>

// The two rules both searches share.

// Deviation of a resulting rate from the wanted one, in percent: positive
// when the result is below the wanted rate, negative when above.
inline double errorPercent(double rate, double wanted)
{
    return 100 - (rate / wanted) * 100;
}

// A rate is close enough when the smaller of the two rates divided by the
// larger exceeds 0.95. The comparison is on signed values, and a NaN on
// either side fails it. It is decided on the exact quotient, not on a
// rounded one: low / high > 19 / 20 is compared as 20 low against 19 high,
// products that a long double holds exactly (53 + 5 bits of 64), so a rate
// of exactly 95 % of the wanted one is never let in by rounding.
inline bool closeEnough(double rate, double wanted)
{
    if (std::isnan(rate) || std::isnan(wanted))
        return false;
    const long double low = rate < wanted ? rate : wanted;
    const long double high = rate < wanted ? wanted : rate;
    if (high > 0)
        return 20 * low > 19 * high;
    if (high < 0)
        return 20 * low < 19 * high;
    return false;  // low / 0 is -inf or NaN
}
