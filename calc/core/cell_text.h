#pragma once

#include "calc/core/figure_rounding.h"

#include <string>

// A cell's text as the result tables show it: "%d" for integers, "%f" (or
// the given number of decimals) for doubles, in the current locale.
std::string cellText(double value, bool integer, int decimals = kCellDecimals);
