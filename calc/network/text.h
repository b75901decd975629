#pragma once

#include "calc/core/text_format.h"
#include "calc/network/plan.h"

#include <cstdint>
#include <string>
#include <vector>

// What the window and varnolt-calc say of a network plan: as messages in
// the locale's notation through the message catalogue, and the warnings
// also as generated code carries them (TextFor).

// Why a node of the family as typed is not read (readNetworkNode); bytes
// are its values as typed, which LeadingZeroBytes names.
std::string nodeInputFaultText(NodeInputFault fault, const std::string& bytes = "",
                               const CanFamily& family = ownCanFamily());

// The node's register values by their names: "CANBT1 0x02 · CANBT2 0x2E ·
// CANBT3 0x18", "BTR0 0x00 · BTR1 0x1C".
std::string plannedRegistersText(const PlannedNode& node);

// Why the plan failed: "Knoten gateway: ..." with the refusal of its
// bytes, the rate they give, or why its table has no row to take
// (canNoOpeningText, lines joined by "; ").
std::string networkFailureText(const NetworkPlan& plan);

// A rate error as a message gives it: signed, "+2.40", "-0.54".
std::string signedErrorText(double error, TextFor use = TextFor::Message);

// A warning on the node that causes it, with its figures, a fixed node
// named as such: "a: Ratenfehler -2,40 % über der Netztoleranz ±0,31 %
// (von b)", "gw (feste Register): Toleranz ±0,31 % deckt ±0,5 %
// Taktgenauigkeit nicht".
std::string networkWarningText(const NetworkWarning& warning, const NetworkPlan& plan,
                               TextFor use = TextFor::Message);

// The lines under the plan, joined by lineBreak: its warnings first, at
// most warningsShown of them and then "und 3 weitere", then its figures.
std::string networkSummaryText(const NetworkPlan& plan, const std::string& lineBreak = "\n",
                               std::size_t warningsShown = SIZE_MAX);

// The warnings of the plan that concern the node at that place.
std::vector<std::string> nodeWarningTexts(const NetworkPlan& plan, std::size_t node);
