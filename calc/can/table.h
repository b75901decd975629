#pragma once

#include "calc/can/bus.h"
#include "calc/can/controller.h"
#include "calc/can/search.h"
#include "calc/core/search_table.h"

#include <cstddef>
#include <optional>
#include <vector>

// A family's CAN table for the bus: every row the search lists, in error
// order, ties in search order, each with the longest bus it covers and
// whether it suits the bus. It opens on the recommended setting
// (recommendedCanRow), among the rows that suit the bus where the bus
// narrows the choice; none where no row may be chosen.
SearchTable<CanRow> canTable(const CanFamily& family, double fcpu, double can, const BusInputs& bus = {});

// The rows with the SJW (in quanta) or the sampling mode prescribed for
// every row where one is: whether the family's registers hold each so,
// and whether the row as listed suits the bus with it.
std::vector<CanRow> canRowsTaking(const CanFamily& family, const std::vector<CanRow>& rows, double fcpu, double can,
                                  const BusInputs& bus, std::optional<int> sjw, std::optional<bool> threeSamples);

// The row of such rows to take: of those the family's registers hold
// and, where the bus narrows the choice, that suit the bus, the one
// recommendedCanRow takes; -1 where none does.
std::ptrdiff_t canRowTaking(const std::vector<CanRow>& taking, double can, const BusInputs& bus);
