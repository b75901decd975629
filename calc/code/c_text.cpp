#include "calc/code/c_text.h"

#include "calc/can/controller_text.h"
#include "calc/can/fd_text.h"
#include "calc/can/text.h"
#include "calc/can/timing.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
#include "calc/network/text.h"
#include "calc/uart/text.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace {

// A comment that stays one: a translated text may hold "*/" or "/*",
// which would end the comment early or open one inside it.
std::string commentLine(const std::string& label, const std::string& body)
{
    std::string text = (label.empty() ? "" : label + ": ") + body;
    for (std::size_t at = 0; (at = text.find_first_of("*/", at)) != std::string::npos;) {
        if (at + 1 < text.size() && text[at + 1] == (text[at] == '*' ? '/' : '*'))
            text.insert(at + 1, " ");
        ++at;
    }
    return "/* " + text + " */";
}

// A comment line for each warning, "/* Warnung: ... */", above the code.
std::string warningLines(const std::vector<std::string>& warnings, TextFor use)
{
    std::string text;
    for (const std::string& warning : warnings)
        text += commentLine("", formatFor(use, "Warnung: %s", warning.c_str())) + "\n";
    return text;
}

// The include guard of a header with that prefix: the program's name
// first, so that it stands beside a driver's own UART_H.
std::string guardOf(const std::string& prefix)
{
    return "VARNOLT_" + prefix + "_H";
}

// ", Taktgenauigkeit ±0.3 %" where an accuracy is given.
std::string accuracyText(const std::optional<double>& accuracy, TextFor use)
{
    return accuracy ? formatFor(use, ", Taktgenauigkeit ±%s %%", shortDecimalC(*accuracy).c_str()) : "";
}

std::string guarded(const std::string& guard, const std::string& comment, const std::string& body)
{
    return comment + "\n#ifndef " + guard + "\n#define " + guard + "\n" + body + "#endif\n";
}

std::string planWarningLines(const NetworkPlan& plan, TextFor use)
{
    std::vector<std::string> warnings;
    for (const NetworkWarning& warning : plan.warnings)
        warnings.push_back(networkWarningText(warning, plan, use));
    return warningLines(warnings, use);
}

} // namespace

std::string canSettingComment(double fcpu, const CanRow& row, const BusInputs& bus, const std::string& label,
                              TextFor use)
{
    const CanTiming& timing = row.timing;
    const char* sampling =
        patternFor(use, timing.threeSamples ? N_("dreifach abgetastet") : N_("einfach abgetastet"));
    // The bus and the reach where it has a length; a reach of none is a
    // warning line of its own (canSettingWarnings).
    std::string busLength;
    if (bus.lengthM)
        busLength = formatFor(use, ", Bus %s m", shortDecimalC(*bus.lengthM).c_str()) + ", "
                    + canReachText(timing, fcpu, bus.nodeDelayNs, use);
    const std::string accuracy = accuracyText(bus.clockAccuracyPercent, use);
    if (bus.samplePoint && bus.samplePoint->window())
        busLength += formatFor(use, ", Abtastpunkt-Vorgabe %s", samplePointRuleText(*bus.samplePoint, use).c_str());
    return commentLine(label, formatFor(use, "%s Hz, %s kbit/s, Abtastpunkt %s %%, %d tq, SJW %d tq, %s%s%s",
                                        shortDecimalC(fcpu).c_str(), shortDecimalC(row.rate).c_str(),
                                        fixedDecimalsC(shownSamplePoint(timing), kSamplePointDecimals).c_str(),
                                        timing.bitQuanta(), timing.sjw, sampling, busLength.c_str(),
                                        accuracy.c_str()));
}

namespace {

// The comment line of a family's setting, labelled with the family where
// its texts name it (after label where one is given), and the notes on
// the bits its registers leave to the firmware.
std::string familyComment(const CanFamily& family, double fcpu, const CanRow& row, const BusInputs& bus,
                          const std::string& label, TextFor use)
{
    const std::string labelled = !family.namedInTexts ? label
                                 : label.empty()     ? std::string(family.name)
                                                     : label + " (" + family.name + ")";
    std::string text = canSettingComment(fcpu, row, bus, labelled, use);
    for (const std::string& note : familyFieldsNotes(family, use))
        text += "\n" + commentLine("", note);
    return text;
}

// A setting's #defines: where the registers are one stem and their number
// (CANBT1..CANBT3), the prefix takes the stem's place, after a digit apart
// by '_' ("CAN2_1_VALUE", not "CAN21_VALUE"); else familyValuesAsDefines.
std::string settingDefines(const CanFamily& family, const std::vector<std::uint32_t>& values,
                           const std::string& prefix)
{
    if (!family.registerStem)
        return familyValuesAsDefines(family, values, prefix);
    std::string stem = prefix.empty() ? family.registerStem : prefix;
    if (std::isdigit(static_cast<unsigned char>(stem.back())))
        stem += '_';
    const std::vector<std::uint32_t> timing = familyTimingValues(family, values);
    std::string text;
    for (std::size_t reg = 0; reg < timing.size(); ++reg)
        text += "#define " + stem + std::to_string(reg + 1) + "_VALUE " + familyValueHex(family, int(reg), timing[reg])
                + "\n";
    return text;
}

} // namespace

std::string canSettingAsC(const CanFamily& family, const std::vector<std::uint32_t>& values, double fcpu,
                          const CanRow& row, const BusInputs& bus, const std::vector<std::string>& warnings,
                          TextFor use)
{
    return warningLines(warnings, use) + familyComment(family, fcpu, row, bus, "", use) + "\n"
           + familyValuesAsC(family, values);
}

std::optional<std::string> canSettingAsHeader(const CanFamily& family, const std::vector<std::uint32_t>& values,
                                              double fcpu, const CanRow& row, const std::string& prefix,
                                              const BusInputs& bus, const std::vector<std::string>& warnings,
                                              TextFor use)
{
    if (!prefix.empty() && !isCIdentifier(prefix))
        return std::nullopt;
    return guarded(guardOf(prefix.empty() ? nodeDefinePrefix(family.name) : prefix),
                   warningLines(warnings, use) + familyComment(family, fcpu, row, bus, "", use),
                   settingDefines(family, values, prefix));
}

namespace {

// The comment lines of an FD setting: both phases, the compensation and
// the tolerance on one line; the ISO bit; the masks.
std::string fdComment(const CanFamily& family, double fcpu, const CanRow& arbitration, const CanRow& data,
                      const BusInputs& bus, TextFor use, const std::string& label = "")
{
    const auto phase = [&](const char* pattern, const CanRow& row) {
        return formatFor(use, pattern, shortDecimalC(row.rate).c_str(),
                         fixedDecimalsC(shownSamplePoint(row.timing), kSamplePointDecimals).c_str(),
                         row.timing.bitQuanta(), row.timing.sjw);
    };
    std::string busLength;
    if (bus.lengthM)
        busLength = formatFor(use, ", Bus %s m", shortDecimalC(*bus.lengthM).c_str()) + ", "
                    + canReachText(arbitration.timing, fcpu, bus.nodeDelayNs, use);
    const CanFdTolerance tolerance = canFdTolerance(arbitration.timing, data.timing);
    std::string text = commentLine(
        label.empty() ? std::string(family.name) : label + " (" + family.name + ")",
        shortDecimalC(fcpu) + " Hz, "
            + phase(N_("Arbitration %s kbit/s, Abtastpunkt %s %%, %d tq, SJW %d tq"), arbitration) + "; "
            + phase(N_("Daten %s kbit/s, Abtastpunkt %s %%, %d tq, SJW %d tq"), data) + "; "
            + canTdcText(data.tdc, use) + "; "
            + formatFor(use, "Toleranz ±%s %%, %s",
                        fixedDecimalsC(shownCanFdTolerance(arbitration.timing, data.timing), kToleranceDecimals)
                            .c_str(),
                        canFdConditionText(tolerance.condition, use).c_str())
            + busLength + accuracyText(bus.clockAccuracyPercent, use));
    text += "\n" + commentLine("", canFdIsoText(family, use));
    for (const std::string& note : familyFieldsNotes(family, use, true))
        text += "\n" + commentLine("", note);
    return text;
}

} // namespace

std::string canFdSettingAsC(const CanFamily& family, const std::vector<std::uint32_t>& values, double fcpu,
                            const CanRow& arbitration, const CanRow& data, const BusInputs& bus,
                            const std::vector<std::string>& warnings, TextFor use)
{
    return warningLines(warnings, use) + fdComment(family, fcpu, arbitration, data, bus, use) + "\n"
           + familyValuesAsC(family, values);
}

std::optional<std::string> canFdSettingAsHeader(const CanFamily& family, const std::vector<std::uint32_t>& values,
                                                double fcpu, const CanRow& arbitration, const CanRow& data,
                                                const std::string& prefix, const BusInputs& bus,
                                                const std::vector<std::string>& warnings, TextFor use)
{
    if (!prefix.empty() && !isCIdentifier(prefix))
        return std::nullopt;
    return guarded(guardOf(prefix.empty() ? nodeDefinePrefix(family.name) : prefix),
                   warningLines(warnings, use) + fdComment(family, fcpu, arbitration, data, bus, use),
                   familyValuesAsDefines(family, values, prefix));
}

std::string uartSettingComment(double fcpu, const UartCandidate& row, const UartInputs& inputs,
                               TextFor use)
{
    const std::string accuracy = accuracyText(inputs.clockAccuracyPercent, use);
    const std::string tolerance = fixedDecimalsC(
        shownUartTolerance(row.btr, inputs.frame.bits, inputs.partner, kToleranceDecimals,
                           inputs.partnerAccuracyPercent),
        kToleranceDecimals);
    return commentLine("", formatFor(use,
                                     "%s Hz, %s bit/s, Fehler %s %%, %s, %d Abtastungen je Bit, Toleranz ±%s %%, "
                                     "Gegenstelle %s%s",
                                     shortDecimalC(fcpu).c_str(), shortDecimalC(row.baud).c_str(),
                                     shortDecimalC(row.error).c_str(), inputs.frame.name, row.btr, tolerance.c_str(),
                                     (uartPartnerName(inputs.partner, use) + uartPartnerAccuracyText(inputs, use)).c_str(),
                                     accuracy.c_str()));
}

std::optional<std::string> uartSettingAsC(double fcpu, const UartCandidate& row,
                                          const UartInputs& inputs, TextFor use)
{
    if (!row.suits)
        return std::nullopt;
    return uartSettingComment(fcpu, row, inputs, use) + "\nBTR = " + std::to_string(row.btr)
           + ";\nBRR = " + std::to_string(row.brr) + ";\n";
}

std::optional<std::string> uartSettingAsHeader(double fcpu, const UartCandidate& row,
                                               const UartInputs& inputs, const std::string& prefix,
                                               TextFor use)
{
    if (!row.suits || !isCIdentifier(prefix))
        return std::nullopt;
    return guarded(guardOf(prefix), uartSettingComment(fcpu, row, inputs, use),
                   "#define " + prefix + "_BTR_VALUE " + std::to_string(row.btr) + "\n#define " + prefix
                       + "_BRR_VALUE " + std::to_string(row.brr) + "\n");
}

std::string plannedNodeAsC(const PlannedNode& node, const NetworkPlan& plan, TextFor use)
{
    return familyComment(*node.family, node.fcpu, node.row, plan.bus, node.name, use) + "\n"
           + familyValuesAsC(*node.family, node.values);
}

std::string networkPlanAsC(const NetworkPlan& plan, TextFor use)
{
    std::string text;
    for (const PlannedNode& node : plan.nodes)
        text += (text.empty() ? "" : "\n") + plannedNodeAsC(node, plan, use);
    return planWarningLines(plan, use) + text;
}

std::string fdNetworkPlanAsC(const FdNetworkPlan& plan, TextFor use)
{
    const NetworkPlan view = fdArbitrationView(plan);
    std::string text;
    for (std::size_t i = 0; i < view.nodes.size(); ++i) {
        const PlannedNode& node = view.nodes[i];
        text += (text.empty() ? "" : "\n")
                + fdComment(*node.family, node.fcpu, node.row, plan.nodes[i].data, view.bus, use, node.name) + "\n"
                + familyValuesAsC(*node.family, node.values);
    }
    return planWarningLines(view, use) + text;
}

std::optional<std::string> fdNetworkPlanAsHeader(const FdNetworkPlan& plan, TextFor use)
{
    const NetworkPlan view = fdArbitrationView(plan);
    std::vector<std::string> names;
    for (const PlannedNode& node : view.nodes)
        names.push_back(node.name);
    if (networkPrefixClash(names))
        return std::nullopt;
    std::string body;
    for (std::size_t i = 0; i < view.nodes.size(); ++i) {
        const PlannedNode& node = view.nodes[i];
        body += fdComment(*node.family, node.fcpu, node.row, plan.nodes[i].data, view.bus, use, node.name) + "\n"
                + familyValuesAsDefines(*node.family, node.values, nodeDefinePrefix(node.name));
    }
    const std::string guard = guardOf("CAN_NETWORK");
    return planWarningLines(view, use) + "#ifndef " + guard + "\n#define " + guard + "\n" + body + "#endif\n";
}

std::string nodeDefinePrefix(const std::string& name)
{
    std::string prefix;
    for (char c : name)
        prefix += c == '-' || c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return prefix;
}

std::optional<std::string> networkPrefixClash(const std::vector<std::string>& names)
{
    std::unordered_set<std::string> prefixes;
    for (const std::string& name : names) {
        const std::string prefix = nodeDefinePrefix(name);
        if (!isCIdentifier(prefix) || !prefixes.insert(prefix).second)
            return name;
    }
    return std::nullopt;
}

std::optional<std::string> networkPlanAsHeader(const NetworkPlan& plan, TextFor use)
{
    std::vector<std::string> names;
    for (const PlannedNode& node : plan.nodes)
        names.push_back(node.name);
    if (networkPrefixClash(names))
        return std::nullopt;
    std::string body;
    for (const PlannedNode& node : plan.nodes)
        body += familyComment(*node.family, node.fcpu, node.row, plan.bus, node.name, use) + "\n"
                + familyValuesAsDefines(*node.family, node.values, nodeDefinePrefix(node.name));
    const std::string guard = guardOf("CAN_NETWORK");
    return planWarningLines(plan, use) + "#ifndef " + guard + "\n#define " + guard + "\n" + body + "#endif\n";
}

bool isCIdentifier(const std::string& text)
{
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (text.empty() || !letter(text[0]))
        return false;
    for (char c : text)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}
