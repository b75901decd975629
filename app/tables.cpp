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
                         [value = column.value](const Row& row, bool) { return value(row); },
                         column.decimals});
    return shown;
}

} // namespace

std::vector<ResultColumn<UartCandidate>> uartTableColumns()
{
    return shownColumns(uartColumns());
}

std::vector<ResultColumn<CanCandidate>> canTableColumns(const BusInputs& tableBus)
{
    std::vector<ResultColumn<CanCandidate>> columns = shownColumns(canColumns());
    // Settings without register bytes stay listed, greyed out, and so do
    // those that do not suit the bus where a length or an accuracy asks.
    columns.push_back({"sensitive", nullptr, Shown::Sensitive, G_TYPE_BOOLEAN,
                       [&tableBus](const CanCandidate& r, bool) -> double {
                           return canFieldsFit(r.prs, r.phs1, r.phs2)
                                  && (r.suitsBus || !tableBus.constrains());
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

void MainWindow::showCanSearch(double fcpu, double can, const BusInputs& bus)
{
    canResults.clear();
    SearchTable<CanCandidate> table = canTable(fcpu, can, bus);
    // The table opens on the setting to use, selected, so that the register
    // displays show it at once; without one they show why there is none.
    const std::string why = table.opening < 0 ? canNoOpeningText(table, fcpu, can, bus) : "";
    canTableFcpu = fcpu;
    canTableRate = can;
    canTableBus = bus;
    canResults.show(std::move(table.rows), table.opening, true);
    if (!why.empty())
        clearCanRegisters(why);
}
