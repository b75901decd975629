#include "calc/network/columns.h"

#include "calc/can/controller_text.h"
#include "calc/can/timing.h"
#include "calc/core/cell_text.h"
#include "calc/core/figure_rounding.h"
#include "calc/core/parse_number.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
#include "calc/network/text.h"

#include <cmath>

namespace {

// A clock as the node list shows what a user types: in the locale's
// notation with its grouping, "16.000.000" in German.
std::string clockText(double hz)
{
    const Notation notation = localeNotation();
    const std::string text = shortDecimal(hz);
    const std::size_t point = text.find(notation.decimalPoint);
    return groupDigits(text.substr(0, point), notation) + (point == std::string::npos ? "" : text.substr(point));
}

using Role = FamilyFieldRole;

// A register's value, and a field's, of a node of the family the column
// is of.
template <std::size_t reg>
double value(const PlannedNode& node)
{
    return node.values[reg];
}

template <Role role>
double field(const PlannedNode& node)
{
    return familyFieldValue(*node.family, role, node.row.timing);
}

// Whether a node has the column's register or field.
bool hasColumn(const NetworkColumn& column, const PlannedNode& node)
{
    return !column.ofFamily || column.ofFamily == node.family;
}

} // namespace

const std::vector<NetworkColumn>& networkColumns()
{
    using N = const PlannedNode&;
    using K = NetworkColumn::Kind;
    const CanFamily* own = &ownCanFamily();
    static const std::vector<NetworkColumn> columns = {
        {N_("Knoten"), "name", K::Name, nullptr},
        {N_("Takt[Hz]"), "clock_hz", K::Clock, [](N n) { return n.fcpu; }},
        {N_("CANBT1"), "canbt1", K::Byte, value<0>, 0, nullptr, own},
        {N_("CANBT2"), "canbt2", K::Byte, value<1>, 0, nullptr, own},
        {N_("CANBT3"), "canbt3", K::Byte, value<2>, 0, nullptr, own},
        {N_("fest"), "fixed", K::Flag, [](N n) -> double { return n.fixed; }},
        {N_("BRP"), "brp", K::Integer, field<Role::Prescaler>, 0, nullptr, own},
        {N_("PRS"), "prs", K::Integer, field<Role::Prop>, 0, nullptr, own},
        {N_("PHS1"), "phs1", K::Integer, field<Role::Phase1>, 0, nullptr, own},
        {N_("PHS2"), "phs2", K::Integer, field<Role::Phase2>, 0, nullptr, own},
        {N_("SJW"), "sjw", K::Integer, field<Role::Sjw>, 0, nullptr, own},
        {N_("SMP"), "smp", K::Integer, [](N n) -> double { return n.row.timing.threeSamples; }},
        {N_("BAUD"), "rate_kbit", K::Number, [](N n) { return n.row.rate; }, 3},
        {N_("Fehler[%]"), "error_percent", K::Number, [](N n) { return n.row.error; }, 3},
        {N_("Abtastpunkt[%]"), "sample_point_percent", K::Number, [](N n) { return n.row.samplePoint; },
         kSamplePointDecimals, [](N n) { return shownSamplePoint(n.row.timing); }},
        {N_("Toleranz[%]"), "tolerance_percent", K::Number, [](N n) { return n.tolerancePercent; },
         kToleranceDecimals, [](N n) { return shownCanTolerance(n.row.timing); }},
        {N_("max. Buslänge[m]"), "max_bus_length_m", K::Number, [](N n) { return n.row.maxBusLength; },
         kReachDecimals, [](N n) { return n.row.shownMaxBusLength; }},
        {N_("Controller"), "controller", K::Text, nullptr, 0, nullptr, nullptr,
         [](N n) { return std::string(n.family->name); }, nullptr, true},
        {N_("Register"), "registers", K::Text, nullptr, 0, nullptr, nullptr,
         [](N n) { return familyRegistersKey(*n.family, n.values); }, plannedRegistersText, true},
        {N_("Vorteiler"), "prescaler", K::Integer, [](N n) -> double { return familyDivider(*n.family, n.row.timing); }, 0,
         nullptr, nullptr, nullptr, nullptr, true},
        {N_("Prop[tq]"), "prop_tq", K::Integer, [](N n) -> double { return n.row.timing.prop; }, 0, nullptr, nullptr,
         nullptr, nullptr, true},
        {N_("Phase1[tq]"), "phase1_tq", K::Integer, [](N n) -> double { return n.row.timing.phase1; }, 0, nullptr,
         nullptr, nullptr, nullptr, true},
        {N_("Phase2[tq]"), "phase2_tq", K::Integer, [](N n) -> double { return n.row.timing.phase2; }, 0, nullptr,
         nullptr, nullptr, nullptr, true},
        {N_("SJW[tq]"), "sjw_tq", K::Integer, [](N n) -> double { return n.row.timing.sjw; }, 0, nullptr, nullptr,
         nullptr, nullptr, true},
        {N_("tq[ns]"), "tq_ns", K::Number, [](N n) { return canQuantumNs(n.row.timing, n.fcpu); }, 1, nullptr,
         nullptr, nullptr, nullptr, true},
    };
    return columns;
}

const std::vector<const NetworkColumn*>& networkViewColumns()
{
    static const std::vector<const NetworkColumn*> view = [] {
        // What tells whether the nodes agree first, in view at the
        // window's default size: the sample point, the tolerance, the
        // reach and the rate error; then the timing in quanta.
        const char* keys[] = {"name",          "controller", "registers", "sample_point_percent",
                              "tolerance_percent", "max_bus_length_m", "error_percent", "prescaler",
                              "prop_tq",       "phase1_tq",  "phase2_tq", "sjw_tq",
                              "smp",           "clock_hz",   "fixed",     "rate_kbit",
                              "tq_ns"};
        std::vector<const NetworkColumn*> columns;
        for (const char* key : keys)
            for (const NetworkColumn& column : networkColumns())
                if (std::string(column.key) == key)
                    columns.push_back(&column);
        return columns;
    }();
    return view;
}

std::string networkCellText(const NetworkColumn& column, const PlannedNode& node)
{
    if (!hasColumn(column, node))
        return "";
    switch (column.kind) {
    case NetworkColumn::Kind::Name:
        return node.name;
    case NetworkColumn::Kind::Text:
        return column.shownText ? column.shownText(node) : column.text(node);
    case NetworkColumn::Kind::Integer:
        return cellText(column.value(node), true);
    case NetworkColumn::Kind::Number:
        return cellText(column.shown ? column.shown(node) : column.value(node), false, column.decimals);
    case NetworkColumn::Kind::Clock:
        return clockText(column.value(node));
    case NetworkColumn::Kind::Byte:
        return toHex(static_cast<int>(column.value(node)));
    case NetworkColumn::Kind::Flag:
        return column.value(node) != 0 ? translated("ja") : translated("nein");
    }
    return "";
}

std::string networkCsvCell(const NetworkColumn& column, const PlannedNode& node)
{
    if (!hasColumn(column, node))
        return "";
    switch (column.kind) {
    case NetworkColumn::Kind::Name:
        return node.name;  // a valid name needs no quoting
    case NetworkColumn::Kind::Text:
        return column.text(node);  // names and values with '=' and spaces need no quoting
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
    if (!hasColumn(column, node))
        return "null";
    switch (column.kind) {
    case NetworkColumn::Kind::Name:
        return "\"" + node.name + "\"";
    case NetworkColumn::Kind::Text:
        return "\"" + column.text(node) + "\"";
    case NetworkColumn::Kind::Integer:
    case NetworkColumn::Kind::Byte:
    case NetworkColumn::Kind::Flag:
        return std::to_string(static_cast<int>(column.value(node)));
    case NetworkColumn::Kind::Number:
    case NetworkColumn::Kind::Clock:
        return jsonNumberC(column.value(node));
    }
    return "";
}
