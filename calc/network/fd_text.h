#pragma once

#include "calc/network/fd_plan.h"

#include <string>
#include <vector>

// What the window and varnolt-calc say of a CAN FD network plan.

// Why the FD plan failed: classic nodes, each with its controller ("CAN
// FD: klassische Knoten zerstören jeden FD-Rahmen: a (sja1000), b
// (canbt)"); a fixed node's values refused; the arbitration phase's
// failure (networkFailureText); a node without a data timing and why.
std::string fdNetworkFailureText(const FdNetworkPlan& plan, const std::vector<NetworkNode>& nodes);

// The lines under an FD plan, joined by lineBreak: the arbitration
// phase's (networkSummaryText of fdArbitrationView), then the data
// phase's spread, the condition that binds, the asymmetry taken, and each
// family's bit that must select ISO CAN FD.
std::string fdNetworkSummaryText(const FdNetworkPlan& plan, const std::string& lineBreak = "\n");
