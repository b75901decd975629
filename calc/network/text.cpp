#include "calc/network/text.h"

#include "calc/can/controller_text.h"
#include "calc/can/table.h"
#include "calc/can/text.h"

#include <algorithm>
#include <cmath>

std::string plannedRegistersText(const PlannedNode& node)
{
    return familyRegistersText(*node.family, node.values);
}

std::string nodeInputFaultText(NodeInputFault fault, const std::string& bytes, const CanFamily& family)
{
    switch (fault) {
    case NodeInputFault::None:
        break;
    case NodeInputFault::Name:
        return formatMessage("Name aus 1 bis %d Buchstaben, Ziffern, _ - . erwartet",
                             static_cast<int>(kNodeNameMax));
    case NodeInputFault::DuplicateName:
        return translated("Der Name ist doppelt");
    case NodeInputFault::NoClock:
        return translated("Kein Takt angegeben");
    case NodeInputFault::Clock:
        return formatMessage("Takt ist keine Zahl ab %s Hz", shortDecimal(kClockMinHz).c_str());
    case NodeInputFault::Bytes:
        return familyValuesExpectedText(family);
    case NodeInputFault::LeadingZeroBytes: {
        const std::string byte = leadingZeroByte(bytes).value_or("");
        if (const std::optional<LeadingZero> value = leadingZeroInteger(byte))
            return leadingZeroText(byte, *value, true);
        return familyValuesExpectedText(family);
    }
    case NodeInputFault::Values:
        return familyValuesExpectedText(family);
    }
    return "";
}

std::string signedErrorText(double error, TextFor use)
{
    const std::string text = fixedDecimalsFor(use, std::fabs(error), kRateErrorDecimals);
    return (error < 0 && text.find_first_not_of("0.,") != std::string::npos ? "-" : "+") + text;
}

namespace {

// The network's tolerance as shown: that of the node that sets it.
std::string networkToleranceText(const NetworkPlan& plan, TextFor use)
{
    for (const PlannedNode& node : plan.nodes)
        if (node.name == plan.limitingNode)
            return fixedDecimalsFor(use, shownCanTolerance(node.row.timing), kToleranceDecimals);
    return fixedDecimalsFor(use, 0, kToleranceDecimals);
}

} // namespace

std::string networkFailureText(const NetworkPlan& plan)
{
    if (!plan.failure)
        return "";
    const NetworkFailure& failure = *plan.failure;
    std::string why;
    switch (failure.kind) {
    case NetworkFailure::Kind::Rate:
        return translated("CAN-Baud ist keine Zahl über 0");
    case NetworkFailure::Kind::Input:
        why = nodeInputFaultText(failure.input, "", *failure.family);
        break;
    case NetworkFailure::Kind::Refused:
        why = canRefusalText(*failure.family, failure.refusal);
        break;
    case NetworkFailure::Kind::RateOff:
        why = formatMessage("feste Bytes ergeben %s kbit/s, nicht %s kbit/s",
                            shortDecimal(failure.rate).c_str(), shortDecimal(plan.can).c_str());
        break;
    case NetworkFailure::Kind::NoRow:
        why = canNoOpeningText(*failure.family, canTable(*failure.family, failure.fcpu, plan.can, plan.bus),
                               failure.fcpu, plan.can, plan.bus, "; ");
        break;
    }
    return formatMessage("Knoten %s: %s", failure.node.c_str(), why.c_str());
}

std::string networkWarningText(const NetworkWarning& warning, const NetworkPlan& plan, TextFor use)
{
    const PlannedNode& node = plan.nodes.at(warning.node);
    // The node the warning is on, a fixed one said to be so: what is
    // warned of is in its registers, not in the plan's choice.
    const std::string label = node.fixed ? formatFor(use, "%s (feste Register)", node.name.c_str()) : node.name;
    const char* who = label.c_str();
    switch (warning.kind) {
    case NetworkWarning::Kind::RateErrorBeyondNetwork: {
        const std::string error = signedErrorText(node.row.error, use);
        const std::string tolerance = networkToleranceText(plan, use);
        if (!plan.bus.clockAccuracyPercent)
            return formatFor(use, "%s: Ratenfehler %s %% über der Netztoleranz ±%s %% (von %s)", who, error.c_str(),
                             tolerance.c_str(), plan.limitingNode.c_str());
        return formatFor(use, "%s: Ratenfehler %s %% und Taktgenauigkeit ±%s %% über der Netztoleranz ±%s %% (von %s)",
                         who, error.c_str(), shortDecimalFor(use, *plan.bus.clockAccuracyPercent).c_str(),
                         tolerance.c_str(), plan.limitingNode.c_str());
    }
    case NetworkWarning::Kind::FixedBytesShortOfBus:
        return formatFor(use, "%s: reichen bis %s m, der Bus ist %s m lang", who,
                         fixedDecimalsFor(use, node.row.shownMaxBusLength, kReachDecimals).c_str(),
                         shortDecimalFor(use, plan.bus.lengthM.value_or(0)).c_str());
    case NetworkWarning::Kind::FixedBytesBeyondTolerance: {
        // What the fixed node's tolerance does not cover: its rate error
        // where it has one, the accuracy where one is typed.
        const std::string tolerance = fixedDecimalsFor(use, shownCanTolerance(node.row.timing), kToleranceDecimals);
        const std::string error = signedErrorText(node.row.error, use);
        const bool exact = std::fabs(node.row.error) <= kEqualPercent;
        if (!plan.bus.clockAccuracyPercent)
            return formatFor(use, "%s: Toleranz ±%s %% deckt Ratenfehler %s %% nicht", who, tolerance.c_str(),
                             error.c_str());
        const std::string accuracy = shortDecimalFor(use, *plan.bus.clockAccuracyPercent);
        if (exact)
            return formatFor(use, "%s: Toleranz ±%s %% deckt ±%s %% Taktgenauigkeit nicht", who, tolerance.c_str(),
                             accuracy.c_str());
        return formatFor(use, "%s: Toleranz ±%s %% deckt Ratenfehler %s %% und ±%s %% Taktgenauigkeit nicht", who,
                         tolerance.c_str(), error.c_str(), accuracy.c_str());
    }
    case NetworkWarning::Kind::FixedBytesOutsideSamplePoint:
        return formatFor(use, "%s: tasten bei %s %% ab, außerhalb der Vorgabe %s", who,
                         fixedDecimalsFor(use, shownSamplePoint(node.row.timing), kSamplePointDecimals).c_str(),
                         samplePointRuleText(*plan.bus.samplePoint, use).c_str());
    case NetworkWarning::Kind::FixedBytesFarFromTarget:
        return formatFor(use, "%s: tasten bei %s %% ab, mehr als %s Prozentpunkte von der Vorgabe %s", who,
                         fixedDecimalsFor(use, shownSamplePoint(node.row.timing), kSamplePointDecimals).c_str(),
                         shortDecimalFor(use, kFixedNodeFromTargetPoints).c_str(),
                         samplePointRuleText(*plan.bus.samplePoint, use).c_str());
    case NetworkWarning::Kind::NoBusReach:
        return formatFor(use, "%s: %s", who, canNoBusText(plan.bus.nodeDelayNs, use).c_str());
    case NetworkWarning::Kind::FixedBytesAdvice:
        return formatFor(use, "%s: %s", who, decodeWarningText(warning.advice, plan.bus.nodeDelayNs, use).c_str());
    }
    return "";
}

std::string networkSummaryText(const NetworkPlan& plan, const std::string& lineBreak, std::size_t warningsShown)
{
    std::string text;
    const std::size_t shown = std::min(warningsShown, plan.warnings.size());
    for (std::size_t i = 0; i < shown; ++i)
        text += networkWarningText(plan.warnings[i], plan) + lineBreak;
    if (shown < plan.warnings.size())
        text += formatMessage("und %d weitere", static_cast<int>(plan.warnings.size() - shown)) + lineBreak;
    double reach = HUGE_VAL;
    for (const PlannedNode& node : plan.nodes)
        reach = std::min(reach, node.row.shownMaxBusLength);
    return text + formatMessage("Abtastpunkte %s Prozentpunkte auseinander", shortDecimal(plan.samplePointSpread).c_str())
           + lineBreak
           + formatMessage("Netztoleranz ±%s %% (%s) · bis %s m", networkToleranceText(plan, TextFor::Message).c_str(),
                           plan.limitingNode.c_str(),
                           fixedDecimalsFor(TextFor::Message, reach, kReachDecimals).c_str());
}

std::vector<std::string> nodeWarningTexts(const NetworkPlan& plan, std::size_t node)
{
    std::vector<std::string> texts;
    for (const NetworkWarning& warning : plan.warnings)
        if (warning.node == node)
            texts.push_back(networkWarningText(warning, plan));
    return texts;
}
