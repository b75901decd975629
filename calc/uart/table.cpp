/*
 * Builds the UART table from searchUart's rows. It fills each row's tolerance in percent, its
 * shown tolerance and whether it suits, then orders the rows and chooses the opening row.
 */
#include "calc/uart/table.h"

#include "calc/core/figure_rounding.h"
#include "calc/core/result_order.h"

SearchTable<UartCandidate> uartTable(double fcpu, double uart, const UartInputs& inputs)
{
    SearchTable<UartCandidate> table{searchUart(fcpu, uart), -1};
    for (UartCandidate& row : table.rows) {
        row.tolerance = 100 * uartTolerance(row.btr, inputs.frame.bits, inputs.partner, inputs.partnerAccuracyPercent);
        row.shownTolerance = shownUartTolerance(row.btr, inputs.frame.bits, inputs.partner, kCellDecimals,
                                                inputs.partnerAccuracyPercent);
        row.suits = uartSuits(row, fcpu, uart, inputs);
    }
    // Ordered before choosing, so the returned index points into this order.
    orderByError(table.rows);
    table.opening = chosenUartRow(table.rows, fcpu, uart, inputs);
    return table;
}
