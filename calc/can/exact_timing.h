#pragma once

#include "calc/can/timing.h"

#include <array>
#include <gmpxx.h>

// The exact forms of the timing's formulas, beside them in timing.cpp:
// the rate in kbit/s, the propagation segment in ns, the sample point and
// the oscillator tolerance in percent.
mpq_class exactCanRateKbit(double fcpu, long bitPeriods);
// Whether the ideal bit at can kbit/s, fcpu / (periods 1000 can) quanta of
// periods clock periods, lies within one quantum of quanta, strictly, on
// the exact quotient: for the few bits whose distance the doubles put at 1
// give or take their rounding. Apart from the listing rule it serves, so
// that the rule's quick path stays quick.
bool exactlyWithinOneQuantum(double fcpu, long periods, double can, int quanta);
// The |rate error| in percent of a bit of that many clock periods against
// can kbit/s.
mpq_class exactCanErrorPercent(double fcpu, long bitPeriods, double can);
mpq_class exactCanPropagationNs(const CanTiming& timing, double fcpu);
mpq_class exactCanSamplePoint(const CanTiming& timing);
mpq_class exactCanTolerancePercent(const CanTiming& timing);

// The five conditions of canFdTolerance, exactly, in percent, in their
// order.
std::array<mpq_class, 5> exactCanFdConditionsPercent(const CanTiming& nominal, const CanTiming& data);
