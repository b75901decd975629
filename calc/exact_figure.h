#pragma once

#include "calc/figure_rounding.h"

#include <gmpxx.h>

// roundedFigure on an exact fraction, for the rules that compute one.
double roundedFigure(const mpq_class& value, int decimals, Rounding rounding);

// The exact forms of can_timing's formulas, beside them in can_timing.cpp:
// the rate in kbit/s, the propagation segment in ns, the sample point and
// the oscillator tolerance in percent.
mpq_class exactCanRateKbit(double fcpu, long bitPeriods);
mpq_class exactCanPropagationNs(int brp, int prs, double fcpu);
mpq_class exactCanSamplePoint(int prs, int phs1, int phs2);
mpq_class exactCanTolerancePercent(int prs, int phs1, int phs2, int sjw);
