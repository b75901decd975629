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
// either side fails it.
inline bool closeEnough(double rate, double wanted)
{
    if (std::isnan(rate) || std::isnan(wanted))
        return false;
    const double low = rate < wanted ? rate : wanted;
    const double high = rate < wanted ? wanted : rate;
    return low / high > 0.95;
}
