#pragma once

#include "calc/can_bus.h"
#include "calc/can_registers.h"
#include "calc/can_search.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// One plan for every node of a CAN network: the same bit rate everywhere,
// sample points close together, and the network's tolerance that of its
// weakest node.

struct NetworkNode {
    std::string name;
    double fcpu;
    // CANBT1..CANBT3 of a node whose firmware is not to change.
    std::optional<std::array<int, 3>> fixedBytes;
};

struct PlannedNode {
    std::string name;
    double fcpu;
    bool fixed;
    CanCandidate row;  // error against the network's rate
    int sjw;
    bool oversampling;
    double tolerancePercent;  // at its SJW
    CanRegisters registers;
};

struct NetworkPlan {
    std::vector<PlannedNode> nodes;  // in the order given
    double samplePointSpread = 0;    // percentage points, max - min
    double tolerancePercent = 0;     // the smallest node tolerance
    std::string limitingNode;        // the node that sets it
    double maxBusLength = 0;         // the shortest of the nodes' reaches, m
    std::vector<std::string> warnings;
    // Where there is no plan: which node, and why (fixed bytes the
    // controller does not take, a free node with no row to take).
    std::string failure;
};

// The plan for the wanted rate (kbit/s) on the bus:
// 1. a fixed node keeps the setting its bytes program;
// 2. every other node takes from its own table the rows with register
//    bytes that suit the bus (where a length or an accuracy asks), and of
//    those the ones with its smallest |error|;
// 3. the target sample point is the one CAN recommends for the rate or,
//    with fixed nodes, the mean of theirs;
// 4. of the candidates, the combination whose free node farthest from the
//    target is nearest it, then whose sample points lie closest together,
//    then with the largest network tolerance, then each node's own order
//    of choice (figures within 1e-9 are equal);
// 5. each free node's SJW and sampling mode as for one node.
// Warnings: a node whose |rate error| plus the clock accuracy exceeds the
// network tolerance; a fixed node that does not suit the bus.
NetworkPlan planNetwork(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus);

// The node's bytes as C, behind a comment line that names the node.
std::string plannedNodeAsC(const PlannedNode& node, const BusInputs& bus);
