#pragma once

#include "calc/can/search.h"
#include "calc/core/table_column.h"

#include <vector>

// The CAN table's columns, in order.
const std::vector<TableColumn<CanCandidate>>& canColumns();
