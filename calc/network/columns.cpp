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

// The family's register columns, one a register, then after extra its
// fields' values in the table's order (the prescaler, propagation, phase
// 1, phase 2, the jump), each named as its description names it; empty
// for nodes of another family.
std::vector<NetworkColumn> registerColumns(const CanFamily& family, NetworkColumn extra)
{
    using K = NetworkColumn::Kind;
    std::vector<NetworkColumn> columns;
    for (std::size_t reg = 0; reg < family.registers.size(); ++reg)
        columns.push_back({family.registers[reg].name, familyNameKey(family.registers[reg].name), K::Byte,
                           [reg](const PlannedNode& node) -> double { return node.values[reg]; }, 0, nullptr,
                           &family});
    columns.push_back(std::move(extra));
    for (Role role : {Role::Prescaler, Role::Prop, Role::Phase1, Role::Phase2, Role::Sjw})
        if (const FamilyField* field = familyField(family, role))
            columns.push_back({field->name, familyNameKey(field->name), K::Integer,
                               [role](const PlannedNode& node) -> double {
                                   return familyFieldValue(*node.family, role, node.row.timing);
                               },
                               0, nullptr, &family});
    return columns;
}

// Whether a node has the column's register or field.
bool hasColumn(const NetworkColumn& column, const PlannedNode& node)
{
    return !column.ofFamily || column.ofFamily == node.family;
}

// The columns in the records' order: the node, the own controller's
// registers and fields as its description names them, the figures, every
// family's timing.
std::vector<NetworkColumn> columnsInOrder()
{
    using N = const PlannedNode&;
    using K = NetworkColumn::Kind;
    std::vector<NetworkColumn> columns = {
        {N_("Knoten"), "name", K::Name, nullptr},
        {N_("Takt[Hz]"), "clock_hz", K::Clock, [](N n) { return n.fcpu; }}};
    // The own controller's registers and fields, the node's "fest" between.
    for (NetworkColumn& column :
         registerColumns(ownCanFamily(), {N_("fest"), "fixed", K::Flag, [](N n) -> double { return n.fixed; }}))
        columns.push_back(std::move(column));
    const std::vector<NetworkColumn> figures = {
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
    columns.insert(columns.end(), figures.begin(), figures.end());
    return columns;
}

} // namespace

const std::vector<NetworkColumn>& networkColumns()
{
    static const std::vector<NetworkColumn> columns = columnsInOrder();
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

const std::vector<FdViewColumn>& fdNetworkViewColumns()
{
    static const std::vector<FdViewColumn> view = [] {
        const auto of = [](const char* key) {
            for (const NetworkColumn& column : networkColumns())
                if (std::string(column.key) == key)
                    return &column;
            return static_cast<const NetworkColumn*>(nullptr);
        };
        const auto arbitration = [&](const char* key) { return FdViewColumn{of(key)->title, of(key), false}; };
        return std::vector<FdViewColumn>{
            arbitration("name"), arbitration("controller"), {of("registers")->title, of("registers"), false, true},
            arbitration("sample_point_percent"), {N_("D-Abtastpunkt[%]"), of("sample_point_percent"), true},
            arbitration("tolerance_percent"), arbitration("max_bus_length_m"), arbitration("error_percent"),
            {N_("D-Fehler[%]"), of("error_percent"), true}, {N_("TDC"), nullptr, true},
            arbitration("prescaler"), arbitration("prop_tq"), arbitration("phase1_tq"), arbitration("phase2_tq"),
            arbitration("sjw_tq"), {N_("D-Vorteiler"), of("prescaler"), true},
            {N_("D-Prop[tq]"), of("prop_tq"), true}, {N_("D-Phase1[tq]"), of("phase1_tq"), true},
            {N_("D-Phase2[tq]"), of("phase2_tq"), true}, {N_("D-SJW[tq]"), of("sjw_tq"), true},
            arbitration("clock_hz"), arbitration("fixed"), arbitration("rate_kbit"),
            {N_("D-BAUD"), of("rate_kbit"), true}, arbitration("tq_ns"),
            {N_("D-tq[ns]"), of("tq_ns"), true}};
    }();
    return view;
}

std::string tdcCellText(const CanTdc& tdc)
{
    return tdc.on ? std::to_string(tdc.offset) : translated("aus");
}

std::string fdNetworkCellText(const FdViewColumn& column, const NetworkPlan& view, const FdNetworkPlan& plan,
                              std::size_t node)
{
    if (!column.column)
        return tdcCellText(plan.nodes[node].data.tdc);
    if (column.registerLines)
        return familyRegistersText(*view.nodes[node].family, view.nodes[node].values, "\n");
    if (!column.data)
        return networkCellText(*column.column, view.nodes[node]);
    PlannedNode data = view.nodes[node];
    data.row = plan.nodes[node].data;
    return networkCellText(*column.column, data);
}
