#pragma once

#include "app/result_table.h"
#include "calc/can_search.h"
#include "calc/uart_search.h"

#include <vector>

// The columns of the two result tables, in model order.
std::vector<ResultColumn<UartCandidate>> uartTableColumns();
std::vector<ResultColumn<CanCandidate>> canTableColumns();

// The title of the error column, the column each table's type-ahead
// search reads.
constexpr const char* kErrorTitle = "Fehler[%]";
