#pragma once

#include "calc/can_bus.h"
#include "calc/can_search.h"
#include "calc/uart_search.h"
#include "calc/uart_tolerance.h"

#include <cstddef>
#include <string>
#include <vector>

// A search's rows as every front end lists them: in error order, ties in
// search order; and the row a table opens on, -1 for none.
template <class Row>
struct SearchTable {
    std::vector<Row> rows;
    std::ptrdiff_t opening;
};

// The UART table for the frame and clock accuracy: every row with its
// tolerance and whether it suits. It opens on the chosen setting
// (chosenUartRow); none where no row suits.
SearchTable<UartCandidate> uartTable(double fcpu, double uart, const UartInputs& inputs = {});

// The CAN table for the bus: every row with the longest bus it covers and
// whether it suits the bus. It opens on the recommended setting, among the
// rows that suit the bus where a length or an accuracy is given; none where
// no row has register bytes, or none suits.
SearchTable<CanCandidate> canTable(double fcpu, double can, const BusInputs& bus = {});

// Why the CAN table opens on no row: none within 5 %, none with register
// bytes, none for the bus (canNoBusSettingText). Lines joined by lineBreak.
std::string canNoOpeningText(const SearchTable<CanCandidate>& table, double fcpu, double can,
                             const BusInputs& bus, const std::string& lineBreak = "\n");

// Why the UART table is empty, for a message: no setting within 5 %.
std::string uartNoSettingText();

// Why a CAN table has no setting to use, for the line under the register
// displays: none within the search's 5 % (with a hint when the wanted rate
// looks like bit/s typed for kbit/s: above 1000), or none whose segments
// fit their register fields. Lines are joined by lineBreak.
std::string canNoSettingText(double can, bool anyRows, const std::string& lineBreak = "\n");
