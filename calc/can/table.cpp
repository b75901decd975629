#include "calc/can/table.h"

#include "calc/can/choice.h"
#include "calc/core/result_order.h"

SearchTable<CanRow> canTable(const CanFamily& family, double fcpu, double can, const BusInputs& bus)
{
    SearchTable<CanRow> table{searchCan(family, fcpu, can), -1};
    for (CanRow& row : table.rows) {
        row.maxBusLength = canMaxBusLength(row.timing, fcpu, bus.nodeDelayNs);
        row.shownMaxBusLength = shownCanReach(row.timing, fcpu, bus.nodeDelayNs);
        row.suitsBus = canSuitsBus(row, fcpu, can, bus);
    }
    orderByError(table.rows);
    table.opening = recommendedCanRow(table.rows, can, bus.constrains(), targetSamplePoint(bus, can));
    return table;
}

std::vector<CanRow> canRowsTaking(const CanFamily& family, const std::vector<CanRow>& rows, double fcpu, double can,
                                  const BusInputs& bus, std::optional<int> sjw, std::optional<bool> threeSamples)
{
    std::vector<CanRow> taking = rows;
    for (CanRow& row : taking) {
        row.timing.sjw = sjw.value_or(row.timing.sjw);
        row.timing.threeSamples = threeSamples.value_or(row.timing.threeSamples);
        // Whether it suits is the listed row's, its bus rules at the jump
        // prescribed; whether the registers hold it so is apart.
        row.suitsBus = row.encodable && canSuitsBusAt(row, fcpu, can, bus);
        row.encodable = familyTimingFault(family, row.timing).kind == CanRefusal::Kind::None;
    }
    return taking;
}

std::ptrdiff_t canRowTaking(const std::vector<CanRow>& taking, double can, const BusInputs& bus)
{
    return recommendedCanRow(taking, can, bus.constrains(), targetSamplePoint(bus, can));
}
