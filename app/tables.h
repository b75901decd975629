#pragma once

#include "app/result_table.h"
#include "calc/can/bus.h"
#include "calc/can/search.h"
#include "calc/uart/search.h"

#include <vector>

// The model columns of the two result tables: the columns every front end
// shows, then those that only set how rows are drawn.
// The UART table greys out the rows that do not suit.
std::vector<ResultColumn<UartCandidate>> uartTableColumns();
// The CAN table greys out the rows that do not suit tableBus, the bus its
// rows were searched for, where it asks for a length or an accuracy.
std::vector<ResultColumn<CanRow>> canTableColumns(const BusInputs& tableBus);
