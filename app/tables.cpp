// The UART and the CAN result table of the main window: their columns and
// how a search fills them.

#include "app/main_window.h"
#include "app/tables.h"
#include "calc/can_registers.h"
#include "calc/can_timing.h"
#include "calc/search_tables.h"
#include "calc/table_columns.h"

#include <pango/pango.h>

namespace {

template <class Row>
std::vector<ResultColumn<Row>> shownColumns(const std::vector<TableColumn<Row>>& columns)
{
    std::vector<ResultColumn<Row>> shown;
    for (const TableColumn<Row>& column : columns)
        shown.push_back({column.key, column.title, Shown::Text,
                         column.integer ? G_TYPE_INT : G_TYPE_DOUBLE,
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
    columns.push_back({"sensitive", nullptr, Shown::Sensitive, G_TYPE_BOOLEAN,
                       [](const CanCandidate& r, bool) -> double {
                           return canFieldsFit(r.prs, r.phs1, r.phs2);
                       }});
    // The recommended setting, the one the table opens on, in bold.
    columns.push_back({"weight", nullptr, Shown::Weight, G_TYPE_INT,
                       [](const CanCandidate&, bool opening) {
                           return double(opening ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
                       }});
    return columns;
}

void MainWindow::showUartSearch(double fcpu, double uart)
{
    uartResults.clear();
    SearchTable<UartCandidate> table = uartTable(fcpu, uart);
    uartResults.show(std::move(table.rows), table.opening, false);
}

void MainWindow::showCanSearch(double fcpu, double can)
{
    canResults.clear();
    SearchTable<CanCandidate> table = canTable(fcpu, can);
    // The table opens on the setting to use, selected, so that the register
    // displays show it at once; without one they show why there is none.
    const bool anyRows = !table.rows.empty();
    canTableFcpu = fcpu;
    canTableRate = can;
    canResults.show(std::move(table.rows), table.opening, true);
    if (table.opening < 0)
        clearCanRegisters(canNoSettingText(can, anyRows));
}
