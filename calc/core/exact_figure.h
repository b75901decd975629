#pragma once

#include "calc/core/figure_rounding.h"

#include <gmpxx.h>

// roundedFigure on an exact fraction, for the rules that compute one.
double roundedFigure(const mpq_class& value, int decimals, Rounding rounding);
