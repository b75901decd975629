#pragma once

#include "calc/can/search.h"
#include "calc/core/table_column.h"

#include <vector>

// The columns of the own controller's CAN table, in order: its register
// fields' values, then the figures.
const std::vector<TableColumn<CanRow>>& canColumns();
