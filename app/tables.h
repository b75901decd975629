#pragma once

#include "app/result_table.h"
#include "calc/can_search.h"
#include "calc/uart_search.h"

#include <vector>

// The model columns of the two result tables: the columns every front end
// shows, then those that only set how rows are drawn.
std::vector<ResultColumn<UartCandidate>> uartTableColumns();
std::vector<ResultColumn<CanCandidate>> canTableColumns();
