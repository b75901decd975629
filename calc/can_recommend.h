#pragma once

#include "calc/can_search.h"

#include <cstddef>
#include <vector>

// The sample point CAN recommends for a bit rate (kbit/s), in percent:
// 75 % above 800 kbit/s, 80 % above 500 kbit/s, else 87.5 %.
double recommendedSamplePoint(double can);

// The setting a CAN user would take from a search's rows, given in table
// order, as an index into them; -1 when no row has register bytes. Of the
// rows with register bytes it takes, one rule after the other deciding:
// the smallest |error|; the sample point nearest the recommended one (the
// lower of two equally near); the largest oscillator tolerance with the
// longest SJW phase 2 allows, min(3, PHS2); the most time quanta; the first
// in table order. Figures within a billionth of a percentage point count
// as equal, so that rounding never decides between two settings.
std::ptrdiff_t recommendedCanRow(const std::vector<CanCandidate>& rows, double can);
