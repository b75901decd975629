#include "search_tables.h"

#include "can_recommend.h"
#include "can_bus.h"
#include "result_order.h"
#include "text_format.h"

#include <libintl.h>

SearchTable<UartCandidate> uartTable(double fcpu, double uart, const UartInputs& inputs)
{
    SearchTable<UartCandidate> table{searchUart(fcpu, uart), -1};
    for (UartCandidate& row : table.rows) {
        row.tolerance = 100 * uartTolerance(row.btr, inputs.frame.bits);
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
        row.suitsBus = canSuitsBus(row, fcpu, can, bus);
    }
    orderByError(table.rows);
    table.opening = recommendedCanRow(table.rows, can, bus.constrains());
    return table;
}

std::string canNoOpeningText(const SearchTable<CanCandidate>& table, double fcpu, double can,
                             const BusInputs& bus, const std::string& lineBreak)
{
    if (bus.constrains() && recommendedCanRow(table.rows, can) >= 0)
        return canNoBusSettingText(table.rows, fcpu, can, bus);
    return canNoSettingText(can, !table.rows.empty(), lineBreak);
}

std::string uartNoSettingText()
{
    return gettext("Keine UART-Einstellung innerhalb von 5 %");
}

std::string canNoSettingText(double can, bool anyRows, const std::string& lineBreak)
{
    if (anyRows)
        return gettext("Keine CAN-Einstellung mit PRS, PHS1 und PHS2 höchstens 7");
    std::string text = gettext("Keine CAN-Einstellung innerhalb von 5 %");
    if (can > 1000)
        text += lineBreak
                + formatMessage("CAN-Baud in kbit/s, z. B. %s", shortDecimal(can / 1000).c_str());
    return text;
}
