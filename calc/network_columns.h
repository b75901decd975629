#pragma once

#include "calc/can_network.h"

#include <string>
#include <vector>

// The columns of a network plan as every front end shows them, in order:
// the window's titles, the keys of varnolt-calc's csv and json, and each
// cell as the window shows it (the locale's notation, the decimals that
// carry meaning, a flag as "ja" or "nein") and as csv and json write it
// (C notation, doubles that read back exactly, a flag as 1 or 0).
// The bytes come right after the node, so that they are in view first.
struct NetworkColumn {
    enum class Kind { Name, Integer, Number, Clock, Byte, Flag };
    const char* title;  // untranslated
    const char* key;
    Kind kind;
    double (*value)(const PlannedNode& node);  // for all but Name
    int decimals = 0;  // Number: the decimals shown; csv and json write every digit
    // Number: the value as shown where it is a bound rounded to its side
    // (figure_rounding); none: value.
    double (*shown)(const PlannedNode& node) = nullptr;
};

const std::vector<NetworkColumn>& networkColumns();

std::string networkCellText(const NetworkColumn& column, const PlannedNode& node);
std::string networkCsvCell(const NetworkColumn& column, const PlannedNode& node);
std::string networkJsonCell(const NetworkColumn& column, const PlannedNode& node);
