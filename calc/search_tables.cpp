#include "search_tables.h"

#include "can_recommend.h"
#include "result_order.h"

SearchTable<UartCandidate> uartTable(double fcpu, double uart)
{
    SearchTable<UartCandidate> table{searchUart(fcpu, uart), -1};
    orderByError(table.rows);
    table.opening = bestRowIndex(table.rows);
    return table;
}

SearchTable<CanCandidate> canTable(double fcpu, double can)
{
    SearchTable<CanCandidate> table{searchCan(fcpu, can), -1};
    orderByError(table.rows);
    table.opening = recommendedCanRow(table.rows, can);
    return table;
}
