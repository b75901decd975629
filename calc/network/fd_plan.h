#pragma once

#include "calc/can/fd.h"
#include "calc/network/plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One plan for a CAN FD network: the arbitration phase planned as a
// classic network is, the data phase at its rate with one sample point
// across the nodes, every node of an FD family in ISO CAN FD mode, each
// with its delay compensation, and the network's tolerance the smallest of
// its nodes' five-condition tolerances.

// What an FD network is asked for beside its arbitration rate and bus:
// the data rate (kbit/s), the data phase's sample point (none:
// kCanFdSamplePoint or the fixed nodes' mean) and the receivers' bit
// asymmetry in ns (none: canAsymmetry's ISO figures).
struct FdNetworkInputs {
    double dataRate = 0;
    std::optional<SamplePointRule> dataSamplePoint;
    std::optional<double> asymmetryNs;
};

// A node's data phase: its row (error against the data rate, with its
// compensation), its five-condition tolerance with its arbitration row
// and the condition that binds, and every register value of its FD
// setting, timing and compensation fields only.
struct FdPlannedNode {
    CanRow data;
    CanFdTolerance tolerance;
    std::vector<std::uint32_t> values;
};

// Where there is no FD plan: a data rate below the arbitration rate (or
// none at all), classic nodes (every one named), a fixed node whose values
// its family does not take, the arbitration phase's plan failing (its
// failure), or a free node with no data timing its delay and the
// asymmetry leave (the reason of its first row that fails only for them).
struct FdNetworkFailure {
    enum class Kind { DataRate, ClassicNodes, Refused, Arbitration, NoDataRow };
    Kind kind = Kind::DataRate;
    std::vector<std::size_t> nodes;  // ClassicNodes: each; Refused, NoDataRow: the node
    CanRefusal refusal;              // Refused
    DataDelayFault delay = DataDelayFault::None;      // NoDataRow
    AsymmetryFault asymmetry = AsymmetryFault::None;  // NoDataRow
};

struct FdNetworkPlan {
    double dataRate = 0;
    CanAsymmetry asymmetry;
    NetworkPlan arbitration;  // its nodes in the order given
    NetworkPlan data;         // the data phase's sample points, spread and warnings
    std::vector<FdPlannedNode> nodes;
    CanFdTolerance tolerance{0, 0};  // the smallest node's
    std::string limitingNode;
    std::optional<FdNetworkFailure> failure;
};

// The plan: a fixed node gives every register of its FD setting
// (familyFdRegisters) and is read back by its family; the arbitration
// phase as planNetwork plans it, aiming at kCanFdSamplePoint where neither
// a sample point nor a fixed node says otherwise; then each free node's
// data rows that its registers hold, that the choice may take, that its
// loop delay (canDataDelayFault) and the asymmetry at the clock accuracy
// (canDataAsymmetryFault) leave usable and that sample inside a
// prescribed data window, of those its smallest |error|, of those the
// ones with its arbitration quantum where it has any, else those of its
// smallest data prescaler; the data phase's sample points then agree as
// planNetwork makes them, aiming at the data target.
FdNetworkPlan planFdNetwork(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus,
                            const FdNetworkInputs& fd);

// The arbitration plan as the FD plan hands it out: each node with every
// register value of its FD setting and its five-condition tolerance, the
// network's tolerance and limiting node the FD plan's.
NetworkPlan fdArbitrationView(const FdNetworkPlan& plan);
