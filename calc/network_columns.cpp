#include "network_columns.h"

#include "figure_rounding.h"
#include "translated_later.h"
#include "cell_text.h"
#include "text_format.h"

#include <cmath>

const std::vector<NetworkColumn>& networkColumns()
{
    using N = const PlannedNode&;
    using K = NetworkColumn::Kind;
    static const std::vector<NetworkColumn> columns = {
        {N_("Knoten"), "name", K::Name, nullptr},
        {N_("Takt[Hz]"), "clock_hz", K::Clock, [](N n) { return n.fcpu; }},
        {N_("CANBT1"), "canbt1", K::Byte, [](N n) -> double { return n.registers.canbt1; }},
        {N_("CANBT2"), "canbt2", K::Byte, [](N n) -> double { return n.registers.canbt2; }},
        {N_("CANBT3"), "canbt3", K::Byte, [](N n) -> double { return n.registers.canbt3; }},
        {N_("fest"), "fixed", K::Flag, [](N n) -> double { return n.fixed; }},
        {N_("BRP"), "brp", K::Integer, [](N n) -> double { return n.row.brp; }},
        {N_("PRS"), "prs", K::Integer, [](N n) -> double { return n.row.prs; }},
        {N_("PHS1"), "phs1", K::Integer, [](N n) -> double { return n.row.phs1; }},
        {N_("PHS2"), "phs2", K::Integer, [](N n) -> double { return n.row.phs2; }},
        {N_("SJW"), "sjw", K::Integer, [](N n) -> double { return n.sjw; }},
        {N_("SMP"), "smp", K::Integer, [](N n) -> double { return n.oversampling; }},
        {N_("BAUD"), "rate_kbit", K::Number, [](N n) { return n.row.baud; }, 3},
        {N_("Fehler[%]"), "error_percent", K::Number, [](N n) { return n.row.error; }, 3},
        {N_("Abtastpunkt[%]"), "sample_point_percent", K::Number, [](N n) { return n.row.samplePoint; },
         kSamplePointDecimals, [](N n) { return shownSamplePoint(n.row); }},
        {N_("Toleranz[%]"), "tolerance_percent", K::Number, [](N n) { return n.tolerancePercent; },
         kToleranceDecimals, [](N n) { return shownCanTolerance(n.row, n.sjw); }},
        {N_("max. Buslänge[m]"), "max_bus_length_m", K::Number, [](N n) { return n.row.maxBusLength; },
         kReachDecimals, [](N n) { return n.row.shownMaxBusLength; }},
    };
    return columns;
}

std::string networkCellText(const NetworkColumn& column, const PlannedNode& node)
{
    switch (column.kind) {
    case NetworkColumn::Kind::Name:
        return node.name;
    case NetworkColumn::Kind::Integer:
        return cellText(column.value(node), true);
    case NetworkColumn::Kind::Number:
        return cellText(column.shown ? column.shown(node) : column.value(node), false, column.decimals);
    case NetworkColumn::Kind::Clock:
        return shortDecimal(column.value(node));
    case NetworkColumn::Kind::Byte:
        return toHex(static_cast<int>(column.value(node)));
    case NetworkColumn::Kind::Flag:
        return column.value(node) != 0 ? translated("ja") : translated("nein");
    }
    return "";
}

std::string networkCsvCell(const NetworkColumn& column, const PlannedNode& node)
{
    switch (column.kind) {
    case NetworkColumn::Kind::Name:
        return node.name;  // a valid name needs no quoting
    case NetworkColumn::Kind::Integer:
    case NetworkColumn::Kind::Flag:
        return std::to_string(static_cast<int>(column.value(node)));
    case NetworkColumn::Kind::Number:
    case NetworkColumn::Kind::Clock:
        return exactNumberC(column.value(node));
    case NetworkColumn::Kind::Byte:
        return toHex(static_cast<int>(column.value(node)));
    }
    return "";
}

std::string networkJsonCell(const NetworkColumn& column, const PlannedNode& node)
{
    switch (column.kind) {
    case NetworkColumn::Kind::Name:
        return "\"" + node.name + "\"";
    case NetworkColumn::Kind::Integer:
    case NetworkColumn::Kind::Byte:
    case NetworkColumn::Kind::Flag:
        return std::to_string(static_cast<int>(column.value(node)));
    case NetworkColumn::Kind::Number:
    case NetworkColumn::Kind::Clock:
        return std::isfinite(column.value(node)) ? exactNumberC(column.value(node)) : "null";
    }
    return "";
}
