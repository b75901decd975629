#pragma once

#include "calc/core/search_table.h"
#include "calc/uart/search.h"
#include "calc/uart/tolerance.h"

// The UART table for the frame and clock accuracy: every row with its
// tolerance and whether it suits. It opens on the chosen setting
// (chosenUartRow); none where no row suits.
SearchTable<UartCandidate> uartTable(double fcpu, double uart, const UartInputs& inputs = {});
