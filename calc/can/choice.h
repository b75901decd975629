#pragma once

#include "calc/can/search.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// The sample point CAN recommends for a bit rate (kbit/s), in percent:
// 75 % above 800 kbit/s, 80 % above 500 kbit/s, else 87.5 %.
double recommendedSamplePoint(double can);

// Every row of a CAN table is a whole setting: its register values plus
// the SJW and sampling mode chosen for it here. The user may override
// either in the window, and varnolt-calc for every row.

// The row's SJW as the own controller's description gives it
// (familyRowSjw): the longest jump the phases allow, at most 4 tq; min(3,
// PHS2) as a register value on the table's rows, whose phase 2 is no longer
// than phase 1. The tolerance of the recommendation is ranked with it.
int chosenSjw(const CanCandidate& row);

// The highest rate (kbit/s) at which a row samples three times by choice.
constexpr int kThreeSamplesUpToKbit = 125;

// Three samples (SMP 1) as the own controller's description gives them
// (familyRowThreeSamples): where BRP > 0 and the wanted rate is at most
// kThreeSamplesUpToKbit. BRP 0 cannot sample three times.
bool chosenOversampling(const CanCandidate& row, double can);

// Whether a row can be taken at all: its segments fit their register
// fields and, with onlySuitingBus, it suits the bus (CanCandidate::suitsBus).
// The window greys the others.
bool canRowUsable(const CanCandidate& row, bool onlySuitingBus);

// The usable rows with the smallest |error| (figures within kEqualPercent
// count as equal), as indices in the rows' order.
std::vector<std::size_t> smallestErrorRows(const std::vector<CanCandidate>& rows,
                                           bool onlySuitingBus);

// The setting a CAN user would take from a search's rows, given in table
// order, as an index into them; -1 when no row has register bytes. Of the
// rows with register bytes it takes, one rule after the other deciding:
// the smallest |error|; the sample point nearest the recommended one (the
// lower of two equally near); the largest oscillator tolerance at the
// chosen SJW; the longest propagation segment in time, (PRS + 1)(BRP + 1)
// clocks, which covers the longest bus; the most time quanta; the first in
// table order. Figures within kEqualPercent count as equal. Only usable
// rows (canRowUsable) are considered; -1 where none is. With an SJW given,
// the tolerance is ranked at it rather than at each row's own; with a
// target, the sample point nearest it counts rather than the recommended.
std::ptrdiff_t recommendedCanRow(const std::vector<CanCandidate>& rows, double can,
                                 bool onlySuitingBus = false, std::optional<int> sjw = std::nullopt,
                                 std::optional<double> target = std::nullopt);

// The rules of recommendedCanRow over rows of any family in the own rows'
// terms: of the rows usable(i) keeps, those with the smallest |error|, of
// them the one the later rules prefer with the tolerance ranked at
// sjwOf(i) and the sample point nearest wantedSamplePoint; -1 where usable
// keeps none.
std::ptrdiff_t preferredCanRow(const std::vector<CanCandidate>& rows,
                               const std::function<bool(std::size_t)>& usable,
                               const std::function<int(std::size_t)>& sjwOf, double wantedSamplePoint);
