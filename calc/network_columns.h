#pragma once

#include "calc/can_network.h"

#include <string>
#include <vector>

// The columns of a network plan as every front end shows them, in order:
// the window's titles, the keys of varnolt-calc's csv and json, and each
// cell as the window shows it (the locale's notation) and as csv and json
// write it (C notation, doubles that read back exactly).
struct NetworkColumn {
    enum class Kind { Name, Integer, Number, Clock, Byte };
    const char* title;  // untranslated
    const char* key;
    Kind kind;
    double (*value)(const PlannedNode& node);  // for all but Name
};

const std::vector<NetworkColumn>& networkColumns();

std::string networkCellText(const NetworkColumn& column, const PlannedNode& node);
std::string networkCsvCell(const NetworkColumn& column, const PlannedNode& node);
std::string networkJsonCell(const NetworkColumn& column, const PlannedNode& node);
