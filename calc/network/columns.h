#pragma once

#include "calc/network/fd_plan.h"
#include "calc/network/plan.h"

#include <functional>
#include <string>
#include <vector>

// The columns of a network plan as every front end shows them, in order:
// the window's titles, the keys of varnolt-calc's csv and json, and each
// cell as the window shows it (the locale's notation, the decimals that
// carry meaning, a flag as "ja" or "nein") and as csv and json write it
// (C notation, doubles that read back exactly, a flag as 1 or 0).
// The records (varnolt-calc's text, csv, json) keep the own controller's
// bytes right after the node and every family's columns at their end; the
// window's view shows the controller and its registers first, then what
// says whether the nodes agree (sample point, tolerance, reach, rate
// error), so that nodes of different families compare at a glance. The own controller's register
// values are empty for other families.
struct NetworkColumn {
    enum class Kind { Name, Integer, Number, Clock, Byte, Flag, Text };
    const char* title;  // untranslated
    const char* key;
    Kind kind;
    std::function<double(const PlannedNode& node)> value;  // for all but Name and Text
    int decimals = 0;  // Number: the decimals shown; csv and json write every digit
    // Number: the value as shown where it is a bound rounded to its side
    // (figure_rounding); none: value.
    double (*shown)(const PlannedNode& node) = nullptr;
    // A column of that family's registers or fields (the own
    // controller's): empty in text and csv and null in json for nodes of
    // another family; none: every node's.
    const CanFamily* ofFamily = nullptr;
    std::string (*text)(const PlannedNode& node) = nullptr;       // Text, as csv and json write it
    std::string (*shownText)(const PlannedNode& node) = nullptr;  // Text as shown; none: text
    // Every family's timing, at the end of the records: what decode of
    // the own controller's bytes without a family named leaves out.
    bool everyFamily = false;
};

// Every column, in the records' order.
const std::vector<NetworkColumn>& networkColumns();

// The columns the view shows, in its order.
const std::vector<const NetworkColumn*>& networkViewColumns();

std::string networkCellText(const NetworkColumn& column, const PlannedNode& node);
std::string networkCsvCell(const NetworkColumn& column, const PlannedNode& node);
std::string networkJsonCell(const NetworkColumn& column, const PlannedNode& node);

// An FD plan's view, in the order of the classic one with the data phase
// beside it: what tells whether the nodes agree in both phases first
// (sample points, the five-condition tolerance, the reach, the rate
// errors, the compensation), then both phases' timing in quanta. Each
// column the classic column of its key over the node as
// fdArbitrationView gives it, or over its data row in the row's place;
// none: the compensation, its offset or "aus".
struct FdViewColumn {
    const char* title;  // untranslated
    const NetworkColumn* column;
    bool data;
    // An FD node's registers one a line, so that the columns the nodes are
    // compared by stay in view beside them.
    bool registerLines = false;
};
const std::vector<FdViewColumn>& fdNetworkViewColumns();
std::string fdNetworkCellText(const FdViewColumn& column, const NetworkPlan& view, const FdNetworkPlan& plan,
                              std::size_t node);

// A compensation as a cell shows it: its offset in clock periods, or "aus".
std::string tdcCellText(const CanTdc& tdc);
