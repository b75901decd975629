#pragma once

#include <cmath>

// The rules both searches share.

// How far a rate may be from the wanted one to be listed, in percent.
constexpr int kSearchSpanPercent = 5;

// Figures within a billionth of a percentage point count as equal, so that
// rounding never decides between two settings.
constexpr double kEqualPercent = 1e-9;

// Whether a clock (Hz) or a rate can be planned and read back for: a
// positive finite number.
inline bool positiveFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

// The slowest clock a setting is handed out for, Hz: below it every
// figure of a bit is out of any range.
constexpr double kClockMinHz = 1;

// Whether a setting can be handed out for the clock: finite and at least
// kClockMinHz.
inline bool handableClock(double fcpu)
{
    return std::isfinite(fcpu) && fcpu >= kClockMinHz;
}

// Deviation of a resulting rate from the wanted one, in percent: positive
// when the result is below the wanted rate, negative when above.
inline double errorPercent(double rate, double wanted)
{
    return 100 - (rate / wanted) * 100;
}

// A rate is close enough when the smaller of the two rates divided by the
// larger exceeds 1 - kSearchSpanPercent / 100 (0.95). The comparison is on
// signed values, and a NaN on either side fails it. It is decided on the
// exact quotient, not on a rounded one: low / high > 95 / 100 is compared
// as 100 low against 95 high, products that a long double holds exactly
// (53 + 7 bits of 64), so a rate of exactly 95 % of the wanted one is never
// let in by rounding.
inline bool closeEnough(double rate, double wanted)
{
    if (std::isnan(rate) || std::isnan(wanted))
        return false;
    const long double low = rate < wanted ? rate : wanted;
    const long double high = rate < wanted ? wanted : rate;
    constexpr long double kept = 100 - kSearchSpanPercent;
    if (high > 0)
        return 100 * low > kept * high;
    if (high < 0)
        return 100 * low < kept * high;
    return false;  // low / 0 is -inf or NaN
}

// closeEnough(numerator / divider, wanted) for a divider above 0, decided
// on the exact quotient of the two doubles rather than on its rounding, so
// that a rate of exactly 95 % of the wanted one is never let in.
bool quotientCloseEnough(double numerator, double divider, double wanted);

// The sign of a - b: from the doubles where they are farther apart than
// kEqualPercent times scale (their rounding is far below that for figures
// of listed rows), else from exact(), which decides on the exact values.
template <class Exact>
int compareFigures(double a, double b, double scale, const Exact& exact)
{
    if (a - b > kEqualPercent * scale)
        return 1;
    if (b - a > kEqualPercent * scale)
        return -1;
    return exact();
}
