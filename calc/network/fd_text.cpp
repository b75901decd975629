#include "calc/network/fd_text.h"

#include "calc/can/fd_text.h"
#include "calc/can/text.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
#include "calc/network/text.h"

#include <algorithm>

std::string fdNetworkFailureText(const FdNetworkPlan& plan, const std::vector<NetworkNode>& nodes)
{
    if (!plan.failure)
        return "";
    const FdNetworkFailure& failure = *plan.failure;
    const auto nodeName = [&](std::size_t i) { return nodes.at(i).name; };
    switch (failure.kind) {
    case FdNetworkFailure::Kind::DataRate:
        return translated("die Datenrate ist keine Zahl ab der CAN-Baud");
    case FdNetworkFailure::Kind::ClassicNodes: {
        std::string named;
        for (std::size_t i : failure.nodes)
            named += (named.empty() ? "" : ", ") + nodeName(i) + " (" + nodes[i].family->name + ")";
        return formatMessage("CAN FD: klassische Knoten zerstören jeden FD-Rahmen mit einem Fehlerflag: %s",
                             named.c_str());
    }
    case FdNetworkFailure::Kind::Refused: {
        const std::size_t i = failure.nodes.front();
        return formatMessage("Knoten %s: %s", nodeName(i).c_str(),
                             canRefusalText(*nodes[i].family, failure.refusal).c_str());
    }
    case FdNetworkFailure::Kind::Arbitration:
        return networkFailureText(plan.arbitration);
    case FdNetworkFailure::Kind::NoDataRow: {
        const std::size_t i = failure.nodes.front();
        std::string why;
        if (failure.delay != DataDelayFault::None)
            why = dataDelayFaultText(failure.delay);
        else if (failure.asymmetry != AsymmetryFault::None)
            why = canAsymmetryFaultText(failure.asymmetry, plan.asymmetry);
        const std::string base =
            formatMessage("Knoten %s: %s hat bei %s Hz keine Datenphase für %s kbit/s", nodeName(i).c_str(),
                          nodes[i].family->name, shortDecimal(nodes[i].fcpu).c_str(),
                          shortDecimal(plan.dataRate).c_str());
        return why.empty() ? base : base + ": " + why;
    }
    }
    return "";
}

std::string fdNetworkSummaryText(const FdNetworkPlan& plan, const std::string& lineBreak)
{
    std::string text = networkSummaryText(fdArbitrationView(plan), lineBreak);
    text += lineBreak
            + formatMessage("Datenphase: Abtastpunkte %s Prozentpunkte auseinander · %s (%s)",
                            shortDecimal(plan.data.samplePointSpread).c_str(),
                            canFdConditionText(plan.tolerance.condition).c_str(), plan.limitingNode.c_str());
    text += lineBreak
            + formatMessage("Bitasymmetrie %s ns am Empfänger, %s ns am Sender",
                            shortDecimal(plan.asymmetry.receiverNs).c_str(),
                            shortDecimal(plan.asymmetry.transmitterNs).c_str());
    std::vector<const CanFamily*> families;
    for (const PlannedNode& node : plan.arbitration.nodes)
        if (std::find(families.begin(), families.end(), node.family) == families.end())
            families.push_back(node.family);
    for (const CanFamily* family : families)
        text += lineBreak + family->name + ": " + canFdIsoText(*family);
    return text;
}
