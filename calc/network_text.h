#pragma once

#include "calc/can_bus.h"
#include "calc/can_network.h"

#include <string>

// What the window and varnolt-calc say of a network plan, in the locale's
// notation and through the message catalogue.

// Why a node as typed is not read (readNetworkNode).
std::string nodeInputFaultText(NodeInputFault fault);

// "Knoten gateway: ..." with why there is no plan: the refusal of its
// bytes, or why its table has no row to take (canNoOpeningText, lines
// joined by "; ").
std::string networkFailureText(const NetworkFailure& failure, double can, const BusInputs& bus);

// "Knoten gateway: Ratenfehler größer als die Netztoleranz" and the like.
std::string networkWarningText(const NetworkWarning& warning);

// The line under the plan: its figures and warnings, lines joined by
// lineBreak.
std::string networkSummaryText(const NetworkPlan& plan, const std::string& lineBreak = "\n");
