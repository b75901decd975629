#include "calc/can/table.h"

#include "calc/can/bus.h"
#include "calc/can/choice.h"
#include "calc/can/registers.h"
#include "calc/core/figure_rounding.h"
#include "calc/core/result_order.h"

#include <algorithm>

SearchTable<CanCandidate> canTable(double fcpu, double can, const BusInputs& bus)
{
    SearchTable<CanCandidate> table{searchCan(fcpu, can), -1};
    for (CanCandidate& row : table.rows) {
        row.maxBusLength = canMaxBusLength(row, fcpu, bus.nodeDelayNs);
        row.shownMaxBusLength = shownCanReach(row, fcpu, bus.nodeDelayNs);
        row.suitsBus = canSuitsBus(row, fcpu, can, bus);
    }
    orderByError(table.rows);
    table.opening = recommendedCanRow(table.rows, can, bus.constrains(), std::nullopt, targetSamplePoint(bus, can));
    return table;
}

std::ptrdiff_t canRowTaking(const std::vector<CanCandidate>& rows, double fcpu, double can,
                            const BusInputs& bus, std::optional<int> sjw, std::optional<bool> oversampling)
{
    std::vector<CanCandidate> taking = rows;
    for (CanCandidate& row : taking) {
        const int rowSjw = sjw.value_or(chosenSjw(row));
        row.suitsBus = canSettingEncodable(row, rowSjw, oversampling.value_or(chosenOversampling(row, can)))
                       && (!bus.constrains() || canSuitsBusAt(row, rowSjw, fcpu, can, bus));
    }
    return recommendedCanRow(taking, can, true, sjw, targetSamplePoint(bus, can));
}

bool familyTimingChoosable(const FamilyTiming& timing)
{
    return timing.phase1 >= 1 && timing.phase2 >= 2;
}

SearchTable<FamilyTableRow> familyTable(const CanFamily& family, double clockHz, double can, const BusInputs& bus)
{
    SearchTable<FamilyTableRow> table{{}, -1};
    for (const FamilyRow& row : searchFamily(family, clockHz, can)) {
        const CanCandidate figures = familyFigures(family, row.timing, clockHz, can, bus);
        table.rows.push_back({row.timing, figures,
                              row.encodable && familyTimingChoosable(row.timing)
                                  && (!bus.constrains() || figures.suitsBus)});
    }
    std::stable_sort(table.rows.begin(), table.rows.end(), [](const FamilyTableRow& a, const FamilyTableRow& b) {
        return a.figures.error < b.figures.error;
    });
    std::vector<CanCandidate> figures;
    for (const FamilyTableRow& row : table.rows)
        figures.push_back(row.figures);
    table.opening = preferredCanRow(
        figures, [&](std::size_t i) { return table.rows[i].choosable; },
        [&](std::size_t i) { return table.rows[i].timing.sjw - 1; }, targetSamplePoint(bus, can));
    return table;
}
