#pragma once

#include "calc/can/bus.h"
#include "calc/can/controller.h"
#include "calc/can/decode.h"
#include "calc/can/search.h"
#include "calc/core/parse_number.h"
#include "calc/core/rate_match.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One plan for every node of a CAN network: the same bit rate everywhere,
// sample points close together, and the network's tolerance that of its
// weakest node.

struct NetworkNode {
    std::string name;
    double fcpu = 0;  // the clock its family's quantum counts
    // The register values of a node whose firmware is not to change, in
    // its family's order (CANBT1..CANBT3 for the own controller).
    std::optional<std::vector<std::uint32_t>> fixedValues;
    const CanFamily* family = &ownCanFamily();
};

// A setting a free node may take: a row of its family's table, with its
// tolerance at its SJW computed once for the plan to read.
struct PlanCandidate {
    CanRow row;
    double tolerancePercent;  // at its SJW
};

struct PlannedNode {
    std::string name;
    double fcpu;
    bool fixed;
    CanRow row;               // its timing and figures; error against the network's rate
    double tolerancePercent;  // at its SJW
    const CanFamily* family = &ownCanFamily();
    std::vector<std::uint32_t> values;  // its family's register values, timing fields only
};

// The longest node name.
constexpr std::size_t kNodeNameMax = 40;

// Whether a node's name can be taken: 1 to kNodeNameMax letters, digits,
// '_', '-' and '.', so that every format writes it as it is.
bool validNodeName(const std::string& name);

enum class NodeInputFault { None, Name, DuplicateName, NoClock, Clock, Bytes, LeadingZeroBytes, Values };

// What keeps a node from being planned, in this order: its name, the name
// being taken by a node before it, its clock (handableClock), its fixed
// values (Bytes for the own controller's: three, each from 0 to 255;
// Values for another family's: one per register, each within it).
NodeInputFault networkNodeFault(const NetworkNode& node, bool nameTaken);

// Where there is no plan: the rate, or a node and why.
struct NetworkFailure {
    enum class Kind {
        Rate,     // the rate is not plannable
        Input,    // the node as given (networkNodeFault)
        Refused,  // fixed bytes the controller does not take
        RateOff,  // fixed bytes whose rate is not close enough to the network's (quotientCloseEnough)
        NoRow     // a free node's table has no row to take
    };
    Kind kind = Kind::Rate;
    std::string node;
    double fcpu = 0;
    NodeInputFault input = NodeInputFault::None;
    const CanFamily* family = &ownCanFamily();
    CanRefusal refusal;  // Refused
    double rate = 0;  // RateOff: what the bytes give, kbit/s
};

struct NetworkWarning {
    enum class Kind {
        RateErrorBeyondNetwork,  // |rate error| plus the clock accuracy above the network's tolerance
        FixedBytesShortOfBus,    // a fixed node's reach below the bus length
        FixedBytesBeyondTolerance,  // a fixed node's |rate error| plus the accuracy above its own tolerance
        FixedBytesOutsideSamplePoint,  // a fixed node sampling outside a prescribed window
        FixedBytesFarFromTarget,  // a fixed node sampling farther than kFixedNodeFromTargetPoints from a target
        NoBusReach,               // a free node whose propagation segment covers no bus at the node delay
        FixedBytesAdvice         // what decoding a fixed node's values warns of
    };
    Kind kind;
    std::size_t node;  // its place in NetworkPlan::nodes
    DecodeWarning advice = DecodeWarning::SegmentOfZero;  // FixedBytesAdvice
};

// How far a fixed node may sample from a prescribed target before the
// plan warns of it, in percentage points.
constexpr double kFixedNodeFromTargetPoints = 2;

struct NetworkPlan {
    double can = 0;  // the network's rate, kbit/s
    BusInputs bus;   // the bus it is planned for
    std::vector<PlannedNode> nodes;  // in the order given
    double samplePointSpread = 0;    // percentage points, max - min
    double tolerancePercent = 0;     // the smallest node tolerance
    std::string limitingNode;        // the node that sets it
    double maxBusLength = 0;         // the shortest of the nodes' reaches, m
    std::vector<NetworkWarning> warnings;
    std::optional<NetworkFailure> failure;
};

// The plan for the wanted rate (kbit/s) on the bus:
// 1. a fixed node keeps the setting its bytes program, which must run
//    close enough to the rate (quotientCloseEnough);
// 2. every other node takes from its own table the rows with register
//    bytes that suit the bus (where a length or an accuracy asks), and of
//    those the ones with its smallest |error|;
// 3. the target sample point (planTarget) is a prescribed target; else,
//    with fixed nodes, the mean of theirs (brought into a prescribed
//    window); else a window's centre or the one CAN recommends for the
//    rate; a prescribed window keeps every free node inside;
// 4. of the candidates, the combinations whose free node farthest from the
//    target is nearest it, then whose sample points lie closest together
//    (within a prescribed window, where every point inside is right, the
//    closest together first, and of those the span nearest the centre),
//    then with the largest network tolerance (figures within kEqualPercent
//    are equal); of those, the first free node takes the setting it would
//    take alone among the values that keep the plan as good, then the
//    second among what is left, and so on in the nodes' order;
// 5. each free node's SJW and sampling mode as for one node.
// No plan for a rate or a node that cannot be planned (positiveFinite,
// networkNodeFault). Warnings, each on the node that causes it: a node
// whose rate error is not 0 and with the clock accuracy exceeds the network
// tolerance; a free node that covers no bus;
// a fixed node short of the bus length, beyond its own tolerance, outside
// a prescribed window or farther than kFixedNodeFromTargetPoints from a
// prescribed target; what its bytes' decoding warns of.
// Costs the candidates' count times its logarithm.
NetworkPlan planNetwork(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus);

// Whether the plan breaks a rule for a node, so that a build must not take
// it: a rate error that with the clock accuracy is beyond the network's
// tolerance, a fixed node whose tolerance does not cover its rate error and
// the accuracy, a fixed node whose reach is below the bus length.
bool planBreaksItsRules(const NetworkPlan& plan);

// The clock error the plan's rule leaves every node: the network tolerance
// less the largest |rate error| of a node, in percent; none where a node's
// rate error alone is beyond the tolerance, with the node of the largest.
struct PlanClockLeft {
    std::optional<double> percent;
    std::size_t node = 0;  // the node with the largest |rate error|
};
PlanClockLeft planClockErrorLeft(const NetworkPlan& plan);

// The sample point the free nodes aim at (step 3), given the fixed nodes'
// mean where there are fixed nodes.
double planTarget(const BusInputs& bus, double can, std::optional<double> fixedMean);

// A free node's candidates (step 2): the rows of its family's table for
// the rate that may be chosen (canRowUsable) and suit the bus where the
// bus asks, of them those with its smallest |error|.
std::vector<PlanCandidate> networkCandidates(const CanFamily& family, double fcpu, double can,
                                             const BusInputs& bus);

// planNetwork with every free node's candidates given (networkCandidates;
// fixed nodes' are not read). For a CAN FD network's data phase the
// candidates are data rows: the nodes' register values are left to the FD
// plan, and the data phase has no bus length to cover.
NetworkPlan planNetwork(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus,
                        std::vector<std::vector<PlanCandidate>> candidates, CanPhase phase = CanPhase::Arbitration);

// The register values as typed, apart by spaces or commas, each
// hexadecimal with 0x or decimal; none where one is not such a number.
std::optional<std::vector<std::uint32_t>> parseRegisterValues(const std::string& text);

// Whether the values fit the family's registers: one per register of a
// classic setting or, for an FD family, of its FD setting
// (familyFdRegisters), each within its width.
bool valuesFitRegisters(const CanFamily& family, const std::vector<std::uint32_t>& values);

// A node of the family as typed: its name, its clock in the given
// notation (the locale's in the window, C's in varnolt-calc), and where its
// firmware is not to change, its register values (parseRegisterValues,
// apart by spaces or commas). Checked in this order: the name, its being
// taken by a node before it (nameTaken), a clock at all, the clock, the
// values (LeadingZeroBytes where one is digits after a leading 0, which C
// reads in octal; networkNodeFault). The node takes the name and family in
// any case, and the rest where there is no fault.
NodeInputFault readNetworkNode(const std::string& name, const std::string& clock,
                               const std::optional<std::string>& values, const Notation& notation,
                               bool nameTaken, NetworkNode& node, const CanFamily& family = ownCanFamily());
