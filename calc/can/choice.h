#pragma once

#include "calc/can/search.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// The sample point CAN recommends for a bit rate (kbit/s), in percent:
// 75 % above 800 kbit/s, 80 % above 500 kbit/s, else 87.5 %.
double recommendedSamplePoint(double can);

// Every row of a CAN table is a whole setting: its timing with the SJW and
// sampling mode the search gives it (familyRowSjw, familyRowThreeSamples).
// The user may override either in the window, and varnolt-calc for every
// row.

// Whether the choice may take a timing: phase 1 of at least 1 tq and
// phase 2 of at least 2 tq (the information processing time).
bool canTimingChoosable(const CanTiming& timing);

// Whether the choice may take a row at all: its registers hold it, its
// timing is choosable and, with onlySuitingBus, it suits the bus
// (CanRow::suitsBus). The window greys the others.
bool canRowUsable(const CanRow& row, bool onlySuitingBus);

// The usable rows with the smallest |error| (figures within kEqualPercent
// count as equal), as indices in the rows' order.
std::vector<std::size_t> smallestErrorRows(const std::vector<CanRow>& rows, bool onlySuitingBus);

// The setting a CAN user would take from rows given in table order, as an
// index into them; -1 where usable(i) keeps none. Of the rows it keeps,
// one rule after the other deciding: the smallest |error|; the sample
// point nearest the wanted one (the lower of two equally near); the
// largest oscillator tolerance at the row's SJW; the longest propagation
// segment in clock periods, which covers the longest bus; the most time
// quanta; the first in table order. Figures within kEqualPercent count as
// equal.
std::ptrdiff_t preferredCanRow(const std::vector<CanRow>& rows, const std::function<bool(std::size_t)>& usable,
                               double wantedSamplePoint);

// The same over the usable rows (canRowUsable), the sample point nearest
// the target, else the one CAN recommends for the rate.
std::ptrdiff_t recommendedCanRow(const std::vector<CanRow>& rows, double can, bool onlySuitingBus = false,
                                 std::optional<double> target = std::nullopt);
