#include "calc/core/cell_text.h"

#include "calc/core/figure_rounding.h"

#include <cstdio>

std::string cellText(double value, bool integer, int decimals)
{
    char text[400];  // "%f" of the largest double has 309 integer digits
    if (integer)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%.*f", decimals,
                      roundedFigure(value, decimals, Rounding::HalfAwayFromZero));
    return text;
}
