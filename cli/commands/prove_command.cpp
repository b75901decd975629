// varnolt-calc prove KBIT --node NAME=TAKT[@CONTROLLER][=W1,...]...: the
// plan network makes, proven bit by bit on its bus.

#include "cli/command.h"
#include "cli/record_writer.h"

#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
#include "calc/network/plan.h"
#include "calc/network/text.h"
#include "calc/proof/model.h"
#include "calc/proof/text.h"

#include <cmath>
#include <cstdio>

namespace {

// What prove is given: the rate as typed and read, the nodes as given,
// the bus, the frame to send and what to write.
struct ProveCall {
    std::string canText;
    double can;
    std::vector<std::string> nodes;
    BusInputs bus;
    std::optional<std::string> canFrame;
    Format format;
};

ProveCall readProveCall(const Call& call)
{
    return {call.operands[0], call.numbers[0], nodesOf(call), busOf(call), canFrameOf(call), formatOf(call)};
}

} // namespace

int runProve(const Call& given)
{
    const ProveCall call = readProveCall(given);
    std::vector<NetworkNode> nodes;
    if (const int status = readNetworkNodes(call.nodes, call.canText, call.can, call.format, nodes);
        status != kPrinted)
        return status;
    ProofFrame frame;
    if (call.canFrame) {
        const std::optional<ProofFrame> given = parseProofFrame(*call.canFrame);
        if (!given)
            return usageError(formatMessage("--can-frame \"%s\": Kennung bis 0x7FF und bis zu acht Bytes erwartet, "
                                            "z. B. 123#DEADBEEF",
                                            shownArgument(*call.canFrame).c_str()));
        frame = *given;
    }
    const NetworkPlan plan = planNetwork(call.can, nodes, call.bus);
    if (plan.failure) {
        printMessage(networkFailureText(plan));
        return kNoRow;
    }
    const PlanProof proof = provePlan(plan, frame);
    std::vector<std::string> names;
    for (const PlannedNode& node : plan.nodes)
        names.push_back(node.name);

    const std::vector<RecordField> nodeFields = {{"name", N_("Knoten")},      {"margin_ns", N_("Reserve[ns]")},
                                                 {"margin_tq", N_("Reserve[tq]")}, {"stimulus", N_("Stimulus")},
                                                 {"bit", N_("Bit")},           {"ok", N_("richtig")}};
    std::vector<RecordField> fields = nodeFields;
    // csv gives the plan's figures on every node's line.
    const char* planKeys[] = {"clock_error_limit_percent", "formula_tolerance_percent", "length_limit_m",
                              "formula_reach_m"};
    // The formulas' clock error is the plan's rule; none where a rate
    // error alone is beyond it.
    const std::optional<double> formulaClock = planClockErrorLeft(plan).percent;
    const double planFigures[] = {proof.clockErrorLimitPercent, formulaClock.value_or(NAN), proof.lengthLimitM,
                                  plan.maxBusLength};
    if (call.format == Format::Csv)
        for (const char* key : planKeys)
            fields.push_back({key});
    if (call.format == Format::Json)
        std::fputs("{\"nodes\": ", stdout);
    RecordWriter writer(call.format, call.format == Format::Json ? nodeFields : fields);
    const bool json = call.format == Format::Json;
    for (std::size_t n = 0; n < proof.nodes.size(); ++n) {
        const NodeProof& node = proof.nodes[n];
        std::vector<std::string> cells = {
            json ? "\"" + names[n] + "\"" : names[n],
            writer.figure(node.marginNs, node.marginNs, 1),
            writer.figure(node.marginTq, node.marginTq, 2),
            call.format == Format::Text ? proofStimulusText(node.stimulus)
            : json                      ? std::string("\"") + proofStimulusKey(node.stimulus) + "\""
                                        : proofStimulusKey(node.stimulus),
            writer.number(node.bit, true),
            call.format == Format::Text ? std::string(node.ok ? translated("ja") : translated("nein"))
                                        : writer.flag(node.ok)};
        if (call.format == Format::Csv)
            for (double figure : planFigures)
                cells.push_back(std::isnan(figure) ? "" : exactNumberC(figure));
        writer.record(cells);
    }
    writer.finish(!json);
    if (json) {
        std::string figures = ", \"plan\": {";
        for (std::size_t k = 0; k < 4; ++k)
            figures += std::string(k ? ", \"" : "\"") + planKeys[k] + "\": " + jsonNumberC(planFigures[k]);
        std::fputs((figures + "}}\n").c_str(), stdout);
    }
    if (call.format == Format::Text)
        for (const std::string& line : proofSweepLines(proof, plan))
            std::fputs((line + "\n").c_str(), stdout);
    if (!proof.ok) {
        printMessage(proofFailureText(proof, plan));
        return kNoRow;
    }
    return kPrinted;
}
