#include "network_text.h"

#include "can_text.h"
#include "search_tables.h"
#include "text_format.h"

#include <libintl.h>

std::string nodeInputFaultText(NodeInputFault fault)
{
    switch (fault) {
    case NodeInputFault::None:
        break;
    case NodeInputFault::Name:
        return formatMessage("Name aus 1 bis %d Buchstaben, Ziffern, _ - . erwartet",
                             static_cast<int>(kNodeNameMax));
    case NodeInputFault::DuplicateName:
        return gettext("Der Name ist doppelt");
    case NodeInputFault::Clock:
        return gettext("Takt ist keine Zahl");
    case NodeInputFault::Bytes:
        return gettext("Drei Bytes erwartet, z. B. 0x02 0x28 0x1E");
    }
    return "";
}

std::string networkFailureText(const NetworkFailure& failure, double can, const BusInputs& bus)
{
    const std::string why =
        failure.refusal.kind != DecodeRefusal::Kind::None
            ? decodeRefusalText(failure.refusal)
            : canNoOpeningText(canTable(failure.fcpu, can, bus), failure.fcpu, can, bus, "; ");
    return formatMessage("Knoten %s: %s", failure.node.c_str(), why.c_str());
}

std::string networkWarningText(const NetworkWarning& warning)
{
    switch (warning.kind) {
    case NetworkWarning::Kind::RateErrorBeyondNetwork:
        return formatMessage("Knoten %s: Ratenfehler größer als die Netztoleranz", warning.node.c_str());
    case NetworkWarning::Kind::FixedBytesMissBus:
        return formatMessage("Knoten %s: feste Bytes passen nicht zum Bus", warning.node.c_str());
    }
    return "";
}

std::string networkSummaryText(const NetworkPlan& plan, const std::string& lineBreak)
{
    std::string text =
        formatMessage("Abtastpunkte %s Prozentpunkte auseinander",
                      shortDecimal(plan.samplePointSpread).c_str())
        + lineBreak
        + formatMessage("Netztoleranz ±%.2f %% (%s) · bis %s m", plan.tolerancePercent,
                        plan.limitingNode.c_str(), shortDecimal(plan.maxBusLength).c_str());
    for (const NetworkWarning& warning : plan.warnings)
        text += lineBreak + networkWarningText(warning);
    return text;
}
