#pragma once

#include "calc/core/table_column.h"
#include "calc/uart/search.h"

#include <vector>

// The UART table's columns, in order.
const std::vector<TableColumn<UartCandidate>>& uartColumns();
