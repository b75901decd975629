#pragma once

#include "calc/can_bus.h"
#include "calc/can_decode.h"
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

// Where there is no plan: the node, and why: fixed bytes the controller
// does not take (the refusal), or, with no refusal, a free node with no
// row to take.
struct NetworkFailure {
    std::string node;
    double fcpu;
    DecodeRefusal refusal;
};

struct NetworkWarning {
    enum class Kind {
        RateErrorBeyondNetwork,  // |rate error| plus the clock accuracy above the network's tolerance
        FixedBytesMissBus        // a fixed node that does not suit the bus
    };
    Kind kind;
    std::string node;
};

struct NetworkPlan {
    std::vector<PlannedNode> nodes;  // in the order given
    double samplePointSpread = 0;    // percentage points, max - min
    double tolerancePercent = 0;     // the smallest node tolerance
    std::string limitingNode;        // the node that sets it
    double maxBusLength = 0;         // the shortest of the nodes' reaches, m
    std::vector<NetworkWarning> warnings;
    std::optional<NetworkFailure> failure;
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
//    of choice (figures within kEqualPercent are equal);
// 5. each free node's SJW and sampling mode as for one node.
// Warnings: a node whose |rate error| plus the clock accuracy exceeds the
// network tolerance; a fixed node that does not suit the bus.
NetworkPlan planNetwork(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus);

// The longest node name.
constexpr std::size_t kNodeNameMax = 40;

// Whether a node's name can be taken: 1 to kNodeNameMax letters, digits,
// '_', '-' and '.', so that every format writes it as it is.
bool validNodeName(const std::string& name);

enum class NodeInputFault { None, Name, DuplicateName, Clock, Bytes };

// A node as typed: its name, its clock in the locale's notation, and where
// its firmware is not to change, its bytes (parseRegisterBytes: three,
// apart by spaces or commas). Checked against the nodes read before it, in
// this order: the name, a name one of them has, the clock, the bytes.
// The node takes the name in any case, so that the nodes after it are
// checked against it, and the rest where there is no fault.
NodeInputFault readNetworkNode(const std::string& name, const std::string& clock,
                               const std::optional<std::string>& bytes,
                               const std::vector<NetworkNode>& before, NetworkNode& node);
