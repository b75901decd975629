#include "search_tables.h"

#include "can_recommend.h"
#include "can_bus.h"
#include "can_registers.h"
#include "figure_rounding.h"
#include "result_order.h"

#include <algorithm>

SearchTable<UartCandidate> uartTable(double fcpu, double uart, const UartInputs& inputs)
{
    SearchTable<UartCandidate> table{searchUart(fcpu, uart), -1};
    for (UartCandidate& row : table.rows) {
        row.tolerance = 100 * uartTolerance(row.btr, inputs.frame.bits, inputs.partner, inputs.partnerAccuracyPercent);
        row.shownTolerance = shownUartTolerance(row.btr, inputs.frame.bits, inputs.partner, kCellDecimals,
                                                inputs.partnerAccuracyPercent);
        row.suits = uartSuits(row, fcpu, uart, inputs);
    }
    orderByError(table.rows);
    table.opening = chosenUartRow(table.rows, fcpu, uart, inputs);
    return table;
}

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
                              familyTimingChoosable(row.timing) && (!bus.constrains() || figures.suitsBus)});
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
