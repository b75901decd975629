#include "calc/core/exact_figure.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

mpz_class powerOfTen(int decimals)
{
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(decimals));
    return power;
}

// Below this, value * 10^decimals in doubles is off by less than 1e-4:
// far enough from a tie (or an integer, rounding down) the doubles decide.
constexpr double kScaledExactBelow = 0x1p39;
constexpr double kClearOfTheEdge = 1e-3;

} // namespace

double roundedFigure(const mpq_class& value, int decimals, Rounding rounding)
{
    const mpz_class scale = powerOfTen(decimals);
    const mpq_class scaled = value * scale;
    mpz_class whole;
    if (rounding == Rounding::Down) {
        mpz_fdiv_q(whole.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
    } else {
        // Half away from zero: the magnitude plus a half, rounded down.
        const mpq_class up = abs(scaled) + mpq_class(1, 2);
        mpz_fdiv_q(whole.get_mpz_t(), up.get_num_mpz_t(), up.get_den_mpz_t());
        if (sgn(scaled) < 0)
            whole = -whole;
    }
    // The nearest double, as reading the decimal back gives it; no sign
    // on 0.
    return std::strtod((whole.get_str() + "e-" + std::to_string(decimals)).c_str(), nullptr) + 0.0;
}

double roundedFigure(double value, int decimals, Rounding rounding)
{
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    if (std::fabs(scaled) < kScaledExactBelow) {
        const double below = std::floor(scaled);
        const double fraction = scaled - below;
        if (rounding == Rounding::Down && fraction > kClearOfTheEdge && fraction < 1 - kClearOfTheEdge)
            return below / scale + 0.0;
        if (rounding == Rounding::HalfAwayFromZero && std::fabs(fraction - 0.5) > kClearOfTheEdge) {
            const double whole = fraction > 0.5 ? below + 1 : below;
            return whole / scale + 0.0;
        }
    }
    return roundedFigure(mpq_class(value), decimals, rounding);
}
