// varnolt-calc prove KBIT --node NAME=TAKT[@CONTROLLER][=W1,...]...: the
// plan network makes, proven bit by bit on its bus; with --data-rate the
// FD plan, its frames switching to the data timing.

#include "cli/command.h"
#include "cli/record_writer.h"

#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
#include "calc/network/fd_plan.h"
#include "calc/network/fd_text.h"
#include "calc/network/plan.h"
#include "calc/network/text.h"
#include "calc/proof/model.h"
#include "calc/proof/text.h"

#include <cmath>
#include <cstdio>

namespace {

// What prove is given: the rate as typed and read, the nodes as given,
// the bus, an FD network's data phase, the frame to send and what to
// write.
struct ProveCall {
    std::string canText;
    double can;
    std::vector<std::string> nodes;
    BusInputs bus;
    std::optional<double> dataRate;
    std::optional<SamplePointRule> dataSamplePoint;
    std::optional<double> asymmetryNs;
    std::optional<std::string> canFrame;
    Format format;
};

ProveCall readProveCall(const Call& call)
{
    return {call.operands[0],  call.numbers[0],         nodesOf(call),      busOf(call),     dataRateOf(call),
            dataSamplePointOf(call), asymmetryOf(call), canFrameOf(call), formatOf(call)};
}

} // namespace

int runProve(const Call& given)
{
    const ProveCall call = readProveCall(given);
    std::vector<NetworkNode> nodes;
    if (const int status = readNetworkNodes(call.nodes, call.canText, call.can, call.format, nodes);
        status != kPrinted)
        return status;
    if (!call.dataRate && (call.dataSamplePoint || call.asymmetryNs))
        return usageError(translated("--data-sample-point und --asymmetry nur mit --data-rate"));
    if (call.dataRate && !(*call.dataRate >= call.can))
        return usageError(formatMessage("--data-rate %s: mindestens die Bitrate der Arbitrationsphase, %s kbit/s",
                                        shortDecimal(*call.dataRate).c_str(), shortDecimal(call.can).c_str()));
    std::optional<ProofFrame> frame;
    if (call.canFrame) {
        const ProofFrameRead read = readProofFrame(*call.canFrame);
        if (const std::string wrong = proofFrameErrorText(read, call.dataRate.has_value()); !wrong.empty())
            return usageError(formatMessage("--can-frame \"%s\": %s", shownArgument(*call.canFrame).c_str(),
                                            wrong.c_str()));
        frame = read.frame;
    }
    // A classic plan, or an FD plan as the classic texts read it.
    std::optional<FdNetworkPlan> fdPlan;
    NetworkPlan plan;
    if (call.dataRate) {
        fdPlan = planFdNetwork(call.can, nodes, call.bus, {*call.dataRate, call.dataSamplePoint, call.asymmetryNs});
        if (fdPlan->failure) {
            printMessage(fdNetworkFailureText(*fdPlan, nodes));
            return kNoRow;
        }
        plan = fdProofView(*fdPlan);
    } else {
        plan = planNetwork(call.can, nodes, call.bus);
        if (plan.failure) {
            printMessage(networkFailureText(plan));
            return kNoRow;
        }
    }
    const PlanProof proof = fdPlan ? proveFdPlan(*fdPlan, frame) : provePlan(plan, frame.value_or(ProofFrame{}));
    std::vector<std::string> names;
    for (const PlannedNode& node : plan.nodes)
        names.push_back(node.name);

    const bool json = call.format == Format::Json;
    std::vector<RecordField> nodeFields = {{"name", N_("Knoten")},      {"margin_ns", N_("Reserve[ns]")},
                                           {"margin_tq", N_("Reserve[tq]")}, {"stimulus", N_("Stimulus")},
                                           {"bit", N_("Bit")},           {"ok", N_("richtig")}};
    if (fdPlan) {
        nodeFields.insert(nodeFields.begin() + 5, {"point", N_("Stelle")});
        nodeFields.insert(nodeFields.end() - 1,
                          {{"data_margin_ns", N_("D-Reserve[ns]")}, {"ssp_margin_ns", N_("SSP-Reserve[ns]")}});
    }
    std::vector<RecordField> fields = nodeFields;
    // csv gives the plan's figures on every node's line.
    std::vector<const char*> planKeys = {"clock_error_limit_percent", "formula_tolerance_percent", "length_limit_m",
                                         "formula_reach_m"};
    // The formulas' clock error is the plan's rule; none where a rate
    // error alone is beyond it.
    const std::optional<double> formulaClock = planClockErrorLeft(plan).percent;
    std::vector<double> planFigures = {proof.clockErrorLimitPercent, formulaClock.value_or(NAN), proof.lengthLimitM,
                                       plan.maxBusLength};
    if (fdPlan) {
        planKeys.insert(planKeys.end(), {"data_rate_limit_kbit", "asymmetry_limit_ns", "asymmetry_ns"});
        planFigures.insert(planFigures.end(),
                           {proof.dataRateLimitKbit, proof.asymmetryLimitNs, fdPlan->asymmetry.receiverNs});
    }
    if (call.format == Format::Csv)
        for (const char* key : planKeys)
            fields.push_back({key});
    if (json)
        std::fputs("{\"nodes\": ", stdout);
    RecordWriter writer(call.format, json ? nodeFields : fields);
    // An infinite margin: none measured there (a node that sent no data phase).
    const auto margin = [&](double ns) { return std::isinf(ns) ? std::string(json ? "null" : "") : writer.figure(ns, ns, 1); };
    for (std::size_t n = 0; n < proof.nodes.size(); ++n) {
        const NodeProof& node = proof.nodes[n];
        std::vector<std::string> cells = {
            json ? "\"" + names[n] + "\"" : names[n],
            writer.figure(node.marginNs, node.marginNs, 1),
            writer.figure(node.marginTq, node.marginTq, 2),
            call.format == Format::Text ? proofStimulusText(node.stimulus)
            : json                      ? std::string("\"") + proofStimulusKey(node.stimulus) + "\""
                                        : proofStimulusKey(node.stimulus),
            writer.number(node.bit, true)};
        if (fdPlan) {
            cells.push_back(call.format == Format::Text ? proofPointText(node.point)
                            : json                      ? std::string("\"") + proofPointKey(node.point) + "\""
                                                        : proofPointKey(node.point));
            cells.push_back(margin(node.dataMarginNs));
            cells.push_back(margin(node.secondaryMarginNs));
        }
        cells.push_back(call.format == Format::Text ? std::string(node.ok ? translated("ja") : translated("nein"))
                                                    : writer.flag(node.ok));
        if (call.format == Format::Csv)
            for (double figure : planFigures)
                cells.push_back(std::isnan(figure) ? "" : exactNumberC(figure));
        writer.record(cells);
    }
    writer.finish(!json);
    if (json) {
        std::string figures = ", \"plan\": {";
        for (std::size_t k = 0; k < planKeys.size(); ++k)
            figures += std::string(k ? ", \"" : "\"") + planKeys[k] + "\": " + jsonNumberC(planFigures[k]);
        std::fputs((figures + "}}\n").c_str(), stdout);
    }
    if (call.format == Format::Text)
        for (const std::string& line : fdPlan ? proofSweepLines(proof, *fdPlan) : proofSweepLines(proof, plan))
            std::fputs((line + "\n").c_str(), stdout);
    if (!proof.ok) {
        printMessage(proofFailureText(proof, plan));
        return kNoRow;
    }
    return kPrinted;
}
