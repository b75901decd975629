// The UART and the CAN result table of the main window: their columns.

#include "app/tables.h"
#include "calc/can/choice.h"
#include "calc/can/columns.h"
#include "calc/uart/columns.h"

#include <pango/pango.h>

namespace {

template <class Row>
std::vector<ResultColumn<Row>> shownColumns(const std::vector<TableColumn<Row>>& columns)
{
    std::vector<ResultColumn<Row>> shown;
    for (const TableColumn<Row>& column : columns)
        shown.push_back({column.key, column.title, Shown::Text,
                         column.integer ? G_TYPE_INT : G_TYPE_DOUBLE,
                         // The figure as shown: the view draws and sorts it.
                         [value = column.shown ? column.shown : column.value](const Row& row, bool) {
                             return value(row);
                         },
                         column.decimals, column.tooltip});
    return shown;
}

// The setting the table opens on, in bold.
template <class Row>
ResultColumn<Row> openingInBold()
{
    return {"weight", nullptr, Shown::Weight, G_TYPE_INT, [](const Row&, bool opening) {
                return double(opening ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            }};
}

} // namespace

std::vector<ResultColumn<UartCandidate>> uartTableColumns()
{
    std::vector<ResultColumn<UartCandidate>> columns = shownColumns(uartColumns());
    // Settings a receiver could not use stay listed, greyed out.
    columns.push_back({"sensitive", nullptr, Shown::Sensitive, G_TYPE_BOOLEAN,
                       [](const UartCandidate& r, bool) -> double { return r.suits; }});
    columns.push_back(openingInBold<UartCandidate>());
    return columns;
}

std::vector<ResultColumn<CanRow>> canTableColumns(const BusInputs& tableBus)
{
    std::vector<ResultColumn<CanRow>> columns = shownColumns(canColumns());
    // Settings without register bytes stay listed, greyed out, and so do
    // those that do not suit the bus where a length or an accuracy asks.
    columns.push_back({"sensitive", nullptr, Shown::Sensitive, G_TYPE_BOOLEAN,
                       [&tableBus](const CanRow& r, bool) -> double {
                           return canRowUsable(r, tableBus.constrains());
                       }});
    columns.push_back(openingInBold<CanRow>());
    return columns;
}
