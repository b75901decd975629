#pragma once

#include <gmpxx.h>

// The exact forms of the timing's formulas, beside them in timing.cpp:
// the rate in kbit/s, the propagation segment in ns, the sample point and
// the oscillator tolerance in percent.
mpq_class exactCanRateKbit(double fcpu, long bitPeriods);
mpq_class exactCanPropagationNs(int brp, int prs, double fcpu);
mpq_class exactCanSamplePoint(int prs, int phs1, int phs2);
mpq_class exactCanTolerancePercent(int prs, int phs1, int phs2, int sjw);
