#pragma once

#include "calc/can/bus.h"
#include "calc/can/controller.h"
#include "calc/can/search.h"
#include "calc/core/search_table.h"

#include <cstddef>
#include <optional>
#include <vector>

// The CAN table for the bus: every row with the longest bus it covers and
// whether it suits the bus. It opens on the recommended setting, among the
// rows that suit the bus where a length or an accuracy is given; none where
// no row has register bytes, or none suits.
SearchTable<CanCandidate> canTable(double fcpu, double can, const BusInputs& bus = {});

// The row of a CAN table to take where the SJW or the sampling mode is
// prescribed for every row: of the rows whose bytes take it (SJW at most
// PHS2, three samples only with BRP > 0) and, where the bus asks, that
// suit the bus with it, the one recommendedCanRow takes, its tolerance
// ranked at that SJW; -1 where none takes it.
std::ptrdiff_t canRowTaking(const std::vector<CanCandidate>& rows, double fcpu, double can,
                            const BusInputs& bus, std::optional<int> sjw, std::optional<bool> oversampling);

// A row of another family's table: its timing in lengths with the SJW and
// sampling mode it is listed with, its figures in the own rows' terms
// (familyFigures), and whether the choice may take it: phase 1 of at least
// 1 tq, phase 2 of at least 2 tq (the information processing time) and,
// where the bus narrows the choice, suiting the bus.
struct FamilyTableRow {
    FamilyTiming timing;
    CanCandidate figures;
    bool choosable;
};

// The family's table for the bus, in error order, ties in search order
// (searchFamily). It opens on the row the own controller's rules take
// (preferredCanRow) among the choosable ones; none where none is.
SearchTable<FamilyTableRow> familyTable(const CanFamily& family, double clockHz, double can,
                                        const BusInputs& bus = {});

// Whether the choice may take a timing of that family: phase 1 of at
// least 1 tq and phase 2 of at least 2 tq.
bool familyTimingChoosable(const FamilyTiming& timing);
