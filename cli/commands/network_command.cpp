// varnolt-calc network KBIT --node NAME=TAKT[@CONTROLLER][=W1,W2,...]...: a
// setting for every node of a network.

#include "cli/command.h"
#include "cli/fd_records.h"
#include "cli/record_writer.h"

#include "calc/code/c_text.h"
#include "calc/core/parse_number.h"
#include "calc/core/rate_match.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
#include "calc/network/columns.h"
#include "calc/network/fd_plan.h"
#include "calc/network/fd_text.h"
#include "calc/network/plan.h"
#include "calc/network/text.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace {

// "NAME=TAKT", "NAME=TAKT@CONTROLLER" and either with "=W1,W2,..." as
// --node gives it; clock is the clock's text, family the controller's name
// as typed after '@' (none without one: the own controller). A name that
// is no family's leaves the node unread.
NodeInputFault readNode(const std::string& text, std::unordered_set<std::string>& names, NetworkNode& node,
                        std::string& clock, std::string& bytes, std::optional<std::string>& family)
{
    const std::size_t first = text.find('=');
    const std::string name = text.substr(0, first);
    const bool taken = !names.insert(name).second;
    if (first == std::string::npos)
        return readNetworkNode(name, "", std::nullopt, cNotation(), taken, node);
    const std::size_t second = text.find('=', first + 1);
    clock = text.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    const CanFamily* controller = &ownCanFamily();
    if (const std::size_t at = clock.find('@'); at != std::string::npos) {
        family = clock.substr(at + 1);
        clock.erase(at);
        controller = findCanFamily(std::string(trimmedSpace(*family)).c_str());
        if (!controller)
            return NodeInputFault::None;
    }
    if (second != std::string::npos)
        bytes = text.substr(second + 1);
    return readNetworkNode(name, clock, second == std::string::npos ? std::nullopt : std::optional(bytes),
                           cNotation(), taken, node, *controller);
}

// Why the node's #define prefix cannot be taken: it is no C identifier,
// or a node before it has it.
std::string prefixClashText(const std::string& name, const std::vector<std::string>& names)
{
    const std::string prefix = nodeDefinePrefix(name);
    if (!isCIdentifier(prefix))
        return formatMessage("--node %s: %s ist kein C-Bezeichner", name.c_str(), prefix.c_str());
    const auto first = std::find_if(names.begin(), names.end(),
                                    [&](const std::string& other) { return nodeDefinePrefix(other) == prefix; });
    return formatMessage("--node %s: %s ist schon der Präfix von %s", name.c_str(), prefix.c_str(), first->c_str());
}

// Every column in the records' order, in text too, so that a plan of the
// own controller's nodes reads as before, every family's columns at the
// end.
void writeRecords(Format format, const NetworkPlan& plan)
{
    std::vector<RecordField> fields;
    for (const NetworkColumn& column : networkColumns())
        fields.push_back({column.key, column.title});
    RecordWriter writer(format, fields);
    for (const PlannedNode& node : plan.nodes) {
        std::vector<std::string> cells;
        for (const NetworkColumn& column : networkColumns())
            cells.push_back(format == Format::Text  ? networkCellText(column, node)
                            : format == Format::Csv ? networkCsvCell(column, node)
                                                    : networkJsonCell(column, node));
        writer.record(cells);
    }
    writer.finish(false);
}

} // namespace

int readNetworkNodes(const std::vector<std::string>& given, const std::string& rateText, double can, Format format,
                     std::vector<NetworkNode>& nodes)
{
    if (!positiveFinite(can))
        return usageError(rateFault(N_("KBIT"), rateText));
    std::vector<std::string> names;
    std::unordered_set<std::string> taken;
    for (const std::string& text : given) {
        NetworkNode node;
        std::string clock, bytes;
        std::optional<std::string> family;
        const NodeInputFault fault = readNode(text, taken, node, clock, bytes, family);
        const auto wrong = [&](const std::string& why) {
            return usageError(formatMessage("--node %s: %s", shownArgument(text).c_str(), why.c_str()));
        };
        if (family && !findCanFamily(std::string(trimmedSpace(*family)).c_str()))
            return wrong(formatMessage("Controller \"%s\": erlaubt sind %s", shownArgument(*family).c_str(),
                                       familyNames().c_str()));
        // A clock C would read otherwise, or in the locale's notation, is
        // told so.
        if (fault == NodeInputFault::None || fault == NodeInputFault::Clock)
            if (const std::optional<std::string> why = cNumberFault(translated("Takt"), clock))
                return wrong(*why);
        if (fault != NodeInputFault::None)
            return wrong(nodeInputFaultText(fault, bytes, *node.family));
        names.push_back(node.name);
        nodes.push_back(node);
    }
    // The headers' prefixes, once for all nodes.
    if (format == Format::Header)
        if (const std::optional<std::string> clash = networkPrefixClash(names))
            return usageError(prefixClashText(*clash, names));
    return kPrinted;
}

namespace {

// What network is given: the rate as typed and read, the nodes as given,
// the bus and what to write.
struct NetworkCall {
    std::string canText;
    double can;
    std::vector<std::string> nodes;
    BusInputs bus;
    Format format;
    std::optional<double> dataRate;  // a CAN FD network's
    std::optional<SamplePointRule> dataSamplePoint;
    std::optional<double> asymmetryNs;
};

NetworkCall readNetworkCall(const Call& call)
{
    return {call.operands[0], call.numbers[0],          nodesOf(call),          busOf(call),
            formatOf(call),   dataRateOf(call),         dataSamplePointOf(call), asymmetryOf(call)};
}

// An FD plan's records: the plan's columns of the arbitration phase, every
// register and the five-condition tolerance in them, then the data
// phase's keys of an FD setting and the asymmetry taken.
void writeFdRecords(Format format, const FdNetworkPlan& plan, const BusInputs& bus)
{
    const NetworkPlan view = fdArbitrationView(plan);
    static const std::vector<const char*> kDataKeys = {"data_rate_kbit", "data_error_percent",
                                                       "data_sample_point_percent", "data_prescaler",
                                                       "data_prop_tq", "data_phase1_tq", "data_phase2_tq",
                                                       "data_sjw_tq", "data_tq_ns", "tdc", "tdco",
                                                       "tolerance_condition", "asymmetry_ns"};
    static const std::vector<std::pair<const char*, const char*>> kTitles = {
        {"data_sample_point_percent", N_("D-Abtastpunkt[%]")}, {"data_error_percent", N_("D-Fehler[%]")},
        {"tdco", N_("TDC")}, {"data_prescaler", N_("D-Vorteiler")}, {"data_prop_tq", N_("D-Prop[tq]")},
        {"data_phase1_tq", N_("D-Phase1[tq]")}, {"data_phase2_tq", N_("D-Phase2[tq]")},
        {"data_sjw_tq", N_("D-SJW[tq]")}};
    std::vector<RecordField> fields;
    for (const NetworkColumn& column : networkColumns())
        fields.push_back({column.key, column.title});
    for (const char* key : kDataKeys) {
        const auto titled = std::find_if(kTitles.begin(), kTitles.end(),
                                         [&](const auto& title) { return std::string(title.first) == key; });
        fields.push_back({key, titled == kTitles.end() ? nullptr : titled->second});
    }
    RecordWriter writer(format, fields);
    for (std::size_t i = 0; i < view.nodes.size(); ++i) {
        const PlannedNode& node = view.nodes[i];
        const CanRow& data = plan.nodes[i].data;
        const FdRecords records{*node.family, node.fcpu, plan.arbitration.can, plan.dataRate, bus, format,
                                {&node.row, &data}};
        std::vector<std::string> cells;
        for (const NetworkColumn& column : networkColumns())
            cells.push_back(format == Format::Text  ? networkCellText(column, node)
                            : format == Format::Csv ? networkCsvCell(column, node)
                                                    : networkJsonCell(column, node));
        for (const char* key : kDataKeys) {
            const std::string name = key;
            if (name == "asymmetry_ns")
                cells.push_back(writer.number(plan.asymmetry.receiverNs, false));
            else if (name == "tolerance_condition")
                cells.push_back(writer.number(plan.nodes[i].tolerance.condition, true));
            else if (name == "tdco" && format == Format::Text)
                cells.push_back(tdcCellText(data.tdc));
            else if (name.rfind("data_", 0) == 0)
                cells.push_back(records.cell(writer, name.substr(5), CanPhase::Data, data, &node.row));
            else
                cells.push_back(records.cell(writer, name, CanPhase::Data, data, &node.row));
        }
        writer.record(cells);
    }
    writer.finish(false);
}

// network with --data-rate: one plan of both phases for FD nodes.
int runFdNetwork(const NetworkCall& call, const std::vector<NetworkNode>& nodes)
{
    const double can = call.can, dataRate = *call.dataRate;
    if (!(dataRate >= can))
        return usageError(formatMessage("--data-rate %s: mindestens die Bitrate der Arbitrationsphase, %s kbit/s",
                                        shortDecimal(dataRate).c_str(), shortDecimal(can).c_str()));
    const FdNetworkPlan plan =
        planFdNetwork(can, nodes, call.bus, {dataRate, call.dataSamplePoint, call.asymmetryNs});
    if (plan.failure) {
        printMessage(fdNetworkFailureText(plan, nodes));
        return kNoRow;
    }
    const NetworkPlan view = fdArbitrationView(plan);
    for (const NetworkWarning& warning : view.warnings)
        printMessage(networkWarningText(warning, view));
    switch (call.format) {
    case Format::Text:
        writeFdRecords(Format::Text, plan, call.bus);
        std::fputs((fdNetworkSummaryText(plan) + "\n").c_str(), stdout);
        break;
    case Format::C:
        std::fputs(fdNetworkPlanAsC(plan).c_str(), stdout);
        break;
    case Format::Header:
        std::fputs(fdNetworkPlanAsHeader(plan)->c_str(), stdout);
        break;
    case Format::Csv:
        writeFdRecords(Format::Csv, plan, call.bus);
        break;
    case Format::Json:
        std::fputs("{\"nodes\": ", stdout);
        writeFdRecords(Format::Json, plan, call.bus);
        std::fputs((", \"network\": {\"sample_point_spread_percent\": " + jsonNumberC(view.samplePointSpread)
                    + ", \"data_sample_point_spread_percent\": " + jsonNumberC(plan.data.samplePointSpread)
                    + ", \"tolerance_percent\": " + jsonNumberC(plan.tolerance.percent)
                    + ", \"tolerance_condition\": " + std::to_string(plan.tolerance.condition)
                    + ", \"limiting_node\": \"" + plan.limitingNode
                    + "\", \"max_bus_length_m\": " + jsonNumberC(view.maxBusLength)
                    + ", \"asymmetry_ns\": " + jsonNumberC(plan.asymmetry.receiverNs) + "}}\n")
                       .c_str(),
                   stdout);
        break;
    }
    return planBreaksItsRules(view) ? kNoRow : kPrinted;
}

} // namespace

int runNetwork(const Call& given)
{
    const NetworkCall call = readNetworkCall(given);
    const double can = call.can;
    std::vector<NetworkNode> nodes;
    if (const int status = readNetworkNodes(call.nodes, call.canText, can, call.format, nodes); status != kPrinted)
        return status;
    if (call.dataRate)
        return runFdNetwork(call, nodes);
    if (call.dataSamplePoint || call.asymmetryNs)
        return usageError(translated("--data-sample-point und --asymmetry nur mit --data-rate"));
    const NetworkPlan plan = planNetwork(can, nodes, call.bus);
    if (plan.failure) {
        printMessage(networkFailureText(plan));
        return kNoRow;
    }
    for (const NetworkWarning& warning : plan.warnings)
        printMessage(networkWarningText(warning, plan));
    switch (call.format) {
    case Format::Text:
        writeRecords(Format::Text, plan);
        std::fputs((networkSummaryText(plan) + "\n").c_str(), stdout);
        break;
    case Format::C:
        std::fputs(networkPlanAsC(plan).c_str(), stdout);
        break;
    case Format::Header:
        std::fputs(networkPlanAsHeader(plan)->c_str(), stdout);
        break;
    case Format::Csv:
        writeRecords(Format::Csv, plan);
        break;
    case Format::Json:
        std::fputs("{\"nodes\": ", stdout);
        writeRecords(Format::Json, plan);
        std::fputs((", \"network\": {\"sample_point_spread_percent\": " + jsonNumberC(plan.samplePointSpread)
                    + ", \"tolerance_percent\": " + jsonNumberC(plan.tolerancePercent)
                    + ", \"limiting_node\": \"" + plan.limitingNode
                    + "\", \"max_bus_length_m\": " + jsonNumberC(plan.maxBusLength) + "}}\n")
                       .c_str(),
                   stdout);
        break;
    }
    // Written as a plan is, so that it can be read; a build that takes the
    // status ships no plan that breaks its own rules.
    return planBreaksItsRules(plan) ? kNoRow : kPrinted;
}
