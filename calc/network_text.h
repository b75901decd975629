#pragma once

#include "calc/can_network.h"
#include "calc/text_format.h"

#include <string>

// What the window and varnolt-calc say of a network plan: as messages in
// the locale's notation through the message catalogue, and the warnings
// also as generated code carries them (TextFor).

// Why a node as typed is not read (readNetworkNode).
std::string nodeInputFaultText(NodeInputFault fault);

// Why the plan failed: "Knoten gateway: ..." with the refusal of its
// bytes, the rate they give, or why its table has no row to take
// (canNoOpeningText, lines joined by "; ").
std::string networkFailureText(const NetworkPlan& plan);

// "Knoten gateway: Ratenfehler größer als die Netztoleranz" and the like,
// with the figures of the node in the plan.
std::string networkWarningText(const NetworkWarning& warning, const NetworkPlan& plan,
                               TextFor use = TextFor::Message);

// The line under the plan: its figures and warnings, lines joined by
// lineBreak.
std::string networkSummaryText(const NetworkPlan& plan, const std::string& lineBreak = "\n");
