// The UART and the CAN result table of the main window: their columns and
// how a search fills them.

#include "app/main_window.h"
#include "app/tables.h"
#include "calc/can_recommend.h"
#include "calc/can_timing.h"
#include "calc/result_order.h"
#include "calc/table_columns.h"

#include <pango/pango.h>

namespace {

template <class Row>
std::vector<ResultColumn<Row>> shownColumns(const std::vector<TableColumn<Row>>& columns)
{
    std::vector<ResultColumn<Row>> shown;
    for (const TableColumn<Row>& column : columns)
        shown.push_back({column.title, Shown::Text, column.integer ? G_TYPE_INT : G_TYPE_DOUBLE,
                         [value = column.value](const Row& row, bool) { return value(row); }});
    return shown;
}

} // namespace

std::vector<ResultColumn<UartCandidate>> uartTableColumns()
{
    return shownColumns(uartColumns());
}

std::vector<ResultColumn<CanCandidate>> canTableColumns()
{
    std::vector<ResultColumn<CanCandidate>> columns = shownColumns(canColumns());
    // Settings without register bytes stay listed, greyed out.
    columns.push_back({nullptr, Shown::Sensitive, G_TYPE_BOOLEAN,
                       [](const CanCandidate& r, bool) -> double {
                           return canFieldsFit(r.prs, r.phs1, r.phs2);
                       }});
    // The recommended setting, the one the table opens on, in bold.
    columns.push_back({nullptr, Shown::Weight, G_TYPE_INT, [](const CanCandidate&, bool opening) {
                           return double(opening ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
                       }});
    return columns;
}

void MainWindow::calcUart()
{
    uartTable.clear();
    std::vector<UartCandidate> rows = searchUart(fcpu, uart);
    orderByError(rows);
    const std::ptrdiff_t best = bestRowIndex(rows);
    uartTable.show(std::move(rows), best, false);
}

void MainWindow::calcCan()
{
    canTable.clear();
    std::vector<CanCandidate> rows = searchCan(fcpu, can);
    orderByError(rows);
    // The table opens on the setting to use, selected, so that the register
    // displays show it at once; without one they show why there is none.
    const std::ptrdiff_t recommended = recommendedCanRow(rows, can);
    const bool anyRows = !rows.empty();
    canTableFcpu = fcpu;
    canTableRate = can;
    canTable.show(std::move(rows), recommended, true);
    if (recommended < 0)
        clearCanBytes(canNoSettingText(can, anyRows));
}
