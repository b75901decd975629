#pragma once

#include "calc/can/controller.h"
#include "calc/can/fd.h"
#include "calc/network/fd_plan.h"
#include "calc/network/plan.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A plan proven bit by bit: its nodes' timings run on a bus of a given
// length with their clocks off by given errors, through the frames that
// strain the bit timing most, and each node's sampling measured against
// the bits as they reach it.
//
// The model, after CAN 2.0 (parts A and B) and ISO 11898-1:
// - each node counts its bit in quanta of its prescaler times its clock
//   period, the period scaled by (1 + its clock error): sync (1 tq),
//   propagation, phase 1, sample point, phase 2; one sample at the sample
//   point, or three where its timing asks (the own controller, the
//   SJA1000 and FlexCAN at the sample point and the two quanta before it,
//   the MCP2515 half a quantum apart);
// - every time is a node's last synchronisation plus a whole count of its
//   quanta, so that no rounding builds up over a frame;
// - the bus is wired-AND: a node sees every sender's driven signal delayed
//   by the sender's half of its node delay, 5 ns/m of cable and its own
//   half of the node delay;
// - hard synchronisation on the recessive-to-dominant edge that starts a
//   frame after bus idle (the node that starts it on its own start, so
//   that its bits are timed from their sending); resynchronisation on other recessive-to-dominant
//   edges, at most once between two sample points, only where the value
//   at the last sample point was recessive, never on an edge with a
//   positive phase error while the node sends a dominant bit; a phase
//   error within SJW restarts the bit at the edge, a larger one lengthens
//   phase 1 or shortens phase 2 by SJW; edges are taken where they arrive,
//   without the quantisation of the controller's clock.
//
// CAN FD, after ISO 11898-1:2015, ISO CAN FD only:
// - a frame with BRS switches every node to its data timing at the sample
//   point of BRS and back at the sample point of the CRC delimiter (or of
//   the bit at which it detects an error); the data phase samples once;
// - the transmitter takes no edge in the data phase and checks its own
//   bits at its secondary sample point, its bit's start plus the loop
//   delay it measured (whole clock periods, rounded up) plus its offset,
//   where its compensation is on, else at its data sample point;
// - a dominant-to-recessive edge arrives later than a recessive-to-dominant
//   one by the bit asymmetry: the transmitter's figure at its own RXD, the
//   receivers' elsewhere; a recessive bit shorter than it is lost.

enum class ProofStimulus {
    Stuffing,     // five equal bits, a stuff bit, four more, a stuff bit, over the longest 8-byte frame
    ErrorFlag,    // an edge, twelve dominant bits of superposed error flags, the delimiter
    Arbitration,  // the far node, synchronised to the near node's start, sends dominant against recessive
    Acknowledge,  // the farthest receiver's acknowledgement read by the transmitter
    Frame,        // a standard data frame with the identifier and data given
    // CAN FD: the data phase's longest stretch between resynchronising
    // edges repeated (five recessive, five dominant bits at the data rate);
    // an error detected in the data phase, its flag at the arbitration
    // timing; the rate switch at BRS followed by the longest data-phase
    // stretch the stuffing allows.
    DataStuffing,
    DataErrorFlag,
    RateSwitch
};

// Which bits a margin was measured at: sampled in the arbitration phase,
// in the data phase, or the transmitter's own at its secondary sample
// point (its data sample point where compensation is off).
enum class ProofPoint { Arbitration, Data, Secondary };

// A node's data phase: its data timing and its delay compensation.
struct ProofFdNode {
    CanTiming data;
    CanTdc tdc;
    bool operator==(const ProofFdNode& other) const { return data == other.data && tdc == other.tdc; }
};

// A node as the proof runs it: its timing, its clock and where its three
// samples lie.
struct ProofNode {
    std::string name;
    CanTiming timing;
    double clockHz;
    double sampleSpacingTq;  // between the three samples
    std::optional<ProofFdNode> fd = std::nullopt;
};

// The node of a plan as the proof runs it; of an FD plan, with its data
// phase.
ProofNode proofNodeOf(const PlannedNode& node);
ProofNode proofNodeOf(const PlannedNode& node, const FdPlannedNode& fd);

// The frame of the Frame stimulus: a standard identifier and 0 to 8 bytes,
// or an FD frame of an FD length with its flags.
struct ProofFrame {
    std::uint32_t id = 0x123;
    std::vector<std::uint8_t> data = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67};
    bool fd = false;
    bool brs = false;  // the data phase at the data timing
    bool esi = false;  // the transmitter error passive
};

// The frame an FD network is proven with where none is typed: the
// classic frame's identifier and bytes repeated to 64, with BRS.
ProofFrame defaultFdProofFrame();

// The lengths an FD frame's data field takes, in bytes.
constexpr std::size_t kFdFrameLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
bool fdFrameLength(std::size_t bytes);

// "0x123#DEADBEEF0123": an identifier up to 0x7FF, hexadecimal, then up to
// eight bytes as hexadecimal digit pairs; "123##1DEADBEEF": an FD frame,
// the digit after ## its flags as can-utils writes them (1 BRS, 2 ESI, 4
// FDF, which ## implies),
// then bytes of an FD length. What is wrong and why, else the frame.
struct ProofFrameRead {
    std::optional<ProofFrame> frame;
    bool wrongLength = false;  // FD bytes of no FD length
};
ProofFrameRead readProofFrame(const std::string& text);

// The CRC of CAN frames over bits as sent (true a recessive 1), its
// register of width bits starting at init: CRC-15 (0x4599, 0), and CAN FD's
// CRC-17 (0x1685B) and CRC-21 (0x102899), which ISO CAN FD starts with a
// one in the register's top bit.
std::uint32_t canCrc(const std::vector<bool>& ones, int width, std::uint32_t polynomial, std::uint32_t init);

// A frame's bits on the wire, dominant true, from the start of frame to
// the end of frame, stuffed, with its CRC; the acknowledgement slot
// recessive as its transmitter sends it. An FD frame's data phase runs
// from the sample point of brsBit to that of backBit, its CRC delimiter;
// none for a classic frame or one without BRS.
struct FrameBits {
    std::vector<bool> bits;
    std::size_t ackSlot = 0;
    std::optional<std::size_t> brsBit = std::nullopt;
    std::optional<std::size_t> backBit = std::nullopt;
    int stuffBits = 0;  // dynamic ones, from the start of frame to the end of the data field
};
// ISO CAN FD: the dynamic stuff bits from the start of frame to the data
// field's end (none after its last bit: the fixed one follows), in the CRC;
// the stuff count (mod 8, Gray coded) with its even parity, in the CRC as
// well; a fixed stuff bit, the complement of the bit before it, ahead of
// the stuff count and after every four bits of the CRC field.
FrameBits frameBits(const ProofFrame& frame);

// What a node's sampling came to: its smallest margin, the time from a
// sample point to the nearest change of the bus it saw, either side (the
// edge that would change what it reads; negative where it read the bit
// wrong), where it was smallest, whether every bit was read right, and
// the spans of the bit boundaries it saw around its sample point (ns,
// negative before it).
struct NodeProof {
    double marginNs = std::numeric_limits<double>::infinity();
    double marginTq = std::numeric_limits<double>::infinity();
    ProofStimulus stimulus = ProofStimulus::Stuffing;
    int bit = 0;
    ProofPoint point = ProofPoint::Arbitration;
    // Its smallest margins in the arbitration phase, in an FD node's data
    // phase and, as an FD transmitter, at its secondary sample point.
    double arbitrationMarginNs = std::numeric_limits<double>::infinity();
    double dataMarginNs = std::numeric_limits<double>::infinity();
    double secondaryMarginNs = std::numeric_limits<double>::infinity();
    std::size_t from = 0;  // in a plan's proof: the node whose signal it read there
    bool ok = true;
    // The first bit it sampled nearer another bit than the one it reads
    // (more than half a bit outside it as it arrived), out of step with its
    // sender, and in which stimulus; -1 for none.
    int outOfStepBit = -1;
    ProofStimulus outOfStepStimulus = ProofStimulus::Stuffing;
    double startEarliestNs = 0, startLatestNs = 0;  // the bit's start
    double endEarliestNs = 0, endLatestNs = 0;      // the bit's end
    bool sawBits = false;
};

struct ProofInputs {
    std::vector<ProofNode> nodes;  // in the bus's order, from 0 m to the length, evenly spaced
    double busLengthM = 0;
    double nodeDelayNs = 0;
    double accuracyPercent = 0;    // each node off by up to this
    ProofFrame frame;
    CanAsymmetry asymmetry;        // an FD network's; 0 in a classic one
};

struct PlanProof {
    std::vector<NodeProof> nodes;  // at the accuracy: every pair at +a and -a
    bool ok = true;
    double clockErrorLimitPercent = 0;  // the largest error every bit is read right at
    double lengthLimitM = 0;            // at exact clocks
    double lengthLimitAtAccuracyM = 0;  // at the accuracy
    // An FD network's, at the accuracy: the highest data rate every bit is
    // read right at, each node's data timing in quanta kept and its
    // quantum scaled, and the largest receivers' asymmetry (the
    // transmitter's scaled along).
    double dataRateLimitKbit = 0;
    double asymmetryLimitNs = 0;
};

struct StimulusFrames;

// The proof, in steps so that a window stays responsive: a list of steps
// made at the start, each a bounded part of the work (a job's margins, a
// job of the clock sweep, a probe of a length sweep); step() runs the next
// few and says whether more are to come.
class Prover {
public:
    explicit Prover(ProofInputs inputs);
    ~Prover();
    Prover(const Prover&) = delete;  // the steps hold the prover
    Prover& operator=(const Prover&) = delete;

    bool step();
    double progress() const;  // 0 to 1
    const PlanProof& result() const { return proof; }

    // The highest clock error the sweep tries, and its bisection steps;
    // the length sweep's steps.
    static constexpr double kSweepHighest = 0.05;
    static constexpr int kSweepSteps = 24;
    static constexpr int kLengthSteps = 30;
    // The data rate sweep's range, as the data quantum's scale either side
    // of the plan's, and the asymmetry sweep's bisection steps.
    static constexpr double kScaleRange = 8;
    static constexpr int kDataSteps = 20;

private:
    // A stimulus between two nodes: the transmitter (for arbitration the
    // near node, which starts the frame) and the other.
    struct Job {
        ProofStimulus stimulus;
        std::size_t first;
        std::size_t second;
    };
    static constexpr std::size_t kStepsAtOnce = 2;

    double positionOf(std::size_t node, double lengthM) const;
    bool runJob(const Job& job, double error, double lengthM, bool record);
    bool runJob(const Job& job, double error, double lengthM, bool record, double dataScale,
                const CanAsymmetry& asymmetry);
    void planDataProbe(const std::function<std::optional<std::pair<double, CanAsymmetry>>()>& at,
                       const std::function<void(bool)>& settle);
    void planSteps();
    void narrowClockLimit(const Job& job);
    void planLengthSweep(double error, double& limit);
    void planDataSweeps();

    ProofInputs inputs;
    std::unique_ptr<const StimulusFrames> frames;  // what the stimuli send, made once
    PlanProof proof;
    std::vector<Job> jobs;       // every node's margins
    std::vector<Job> sweepJobs;  // what the sweeps run: the acknowledgement of a setting's farthest node alone
    std::vector<Job> dataJobs;   // the data sweeps': the stimuli with a data phase
    std::vector<std::size_t> settingOf;  // each node's setting: nodes of one timing at one clock
    bool partnerAdded = false;
    std::vector<std::function<void()>> steps;
    std::size_t next = 0;              // the step to run next
    double clockLimit = kSweepHighest; // the clock sweep's bound so far, a fraction
    bool lengthHeld = true;            // whether the length sweep under way found a bus held on
    double lengthLow = 0, lengthTop = 0;
    // A data sweep under way: its bounds, whether it is done (nothing held
    // at its start), whether the plan's own data rate held, and its probe:
    // where and whether every data job held there so far.
    double sweepLow = 0, sweepTop = 0;
    bool sweepDone = false, scaleHeld = false;
    std::pair<double, CanAsymmetry> probeAt;
    bool probing = false, probeHeld = false;
};

// The proof of a plan at the bus it was made for: the nodes in their order
// from 0 m to the bus length (the plan's reach where none was typed), the
// frame given.
ProofInputs proofInputsOf(const NetworkPlan& plan, const ProofFrame& frame = {});
PlanProof provePlan(const NetworkPlan& plan, const ProofFrame& frame = {});
// An FD plan's, with its asymmetry; the frame defaultFdProofFrame where
// none is given.
ProofInputs proofInputsOf(const FdNetworkPlan& plan, const std::optional<ProofFrame>& frame = std::nullopt);
PlanProof proveFdPlan(const FdNetworkPlan& plan, const std::optional<ProofFrame>& frame = std::nullopt);

// The proof run to its end.
PlanProof prove(const ProofInputs& inputs);

// One stimulus between two nodes at their clock errors: each node's margin
// over the bits it samples; the fixtures of the synchronisation rules.
struct PairRun {
    NodeProof transmitter;  // what it read (Acknowledge, Arbitration: the near node)
    NodeProof receiver;
};
PairRun runStimulus(ProofStimulus stimulus, const ProofNode& transmitter, double transmitterError,
                    const ProofNode& receiver, double receiverError, double distanceM, double nodeDelayNs,
                    const ProofFrame& frame = {}, const CanAsymmetry& asymmetry = {}, double dataScale = 1);

// What a node does with a recessive-to-dominant edge it sees, by the
// rules above: the edge's phase error is phaseTq, in quanta from the
// bit's origin (where its quanta count from: its start, moved on where
// phase 1 was lengthened), taken as late before the sample point and as
// the next bit early after it.
struct EdgeSeen {
    bool idle;                  // bus idle: the edge starts a frame
    bool syncedSinceSample;     // an edge was taken since the last sample point
    bool lastSampleDominant;    // the value at the last sample point
    bool sendingDominant;       // the node sends a dominant bit
    double phaseTq;
    int samplePointTq;          // 1 + propagation + phase 1
    double bitTq;               // from the origin to the bit's end as it stands, adjustments included
    int sjw;
};
enum class EdgeAction {
    HardSync,   // the start of frame begins at the edge
    Restart,    // a late edge within SJW: the bit starts anew at the edge
    Lengthen,   // a later one: phase 1 lengthened by SJW
    EndAtEdge,  // an early edge within SJW: the bit ends at the edge
    Shorten,    // an earlier one: phase 2 shortened by SJW
    Ignore
};
EdgeAction edgeAction(const EdgeSeen& edge);

// What a receiver did, for the fixtures of the synchronisation rules: the
// transmitter starts a frame with its bits (dominant true), the receiver
// joins it and sends its own bits from the start of frame on (none:
// recessive), the signal delayed by delayNs each way; each bit's start
// and sample point at the receiver and what it read, from the start of
// frame on.
struct SampleTrace {
    std::vector<double> bitStartsNs;
    std::vector<double> samplesNs;
    std::vector<bool> values;
};
SampleTrace traceReceiver(const std::vector<bool>& bits, const ProofNode& transmitter, double transmitterError,
                          const ProofNode& receiver, double receiverError, double delayNs,
                          const std::vector<bool>& receiverBits = {});
