#include "calc/proof/model.h"

#include "calc/proof/text.h"

#include "calc/can/controller.h"
#include "calc/network/plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// 16 tq of 125 ns at 16 MHz: propagation 8, phase 1 5, phase 2 2 tq, the
// sample point at 14 tq.
ProofNode node(int sjw, bool threeSamples = false)
{
    return {"n", {2, 8, 5, 2, sjw, threeSamples}, 16e6, 1};
}

constexpr double kQ = 125;        // ns
constexpr double kBit = 16 * kQ;  // ns
constexpr double kDelay = 100;    // ns each way

TEST(ProofEdges, TheSynchronisationRules)
{
    using A = EdgeAction;
    // idle, synced since the sample point, last sample dominant, sending
    // dominant, phase, sample point, bit, SJW.
    const struct {
        EdgeSeen edge;
        EdgeAction action;
        const char* what;
    } cases[] = {
        {{true, false, false, false, 7.5, 14, 16, 2}, A::HardSync, "after bus idle, anywhere"},
        {{false, false, false, false, 1.5, 14, 16, 2}, A::Restart, "late within SJW"},
        {{false, false, false, false, 2, 14, 16, 2}, A::Restart, "late by SJW exactly"},
        {{false, false, false, false, 2.5, 14, 16, 2}, A::Lengthen, "late beyond SJW"},
        {{false, false, false, false, 14.5, 14, 16, 2}, A::EndAtEdge, "early within SJW"},
        {{false, false, false, false, 13.5, 13, 16, 2}, A::Shorten, "early beyond SJW"},
        {{false, false, false, true, 1.5, 14, 16, 2}, A::Ignore, "late while sending dominant"},
        {{false, false, false, true, 15, 14, 16, 2}, A::EndAtEdge, "early while sending dominant"},
        {{false, true, false, false, 1.5, 14, 16, 2}, A::Ignore, "a second edge between two sample points"},
        {{false, false, true, false, 1.5, 14, 16, 2}, A::Ignore, "the last sample point read dominant"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edgeAction(c.edge), c.action) << c.what;
}

// The start of frame, three recessive bits, an edge at bit 4, then
// recessive: the receiver's bit 4 shows how it took the edge.
const std::vector<bool> kEdgeAtBit4 = {true, false, false, false, true, false, false};

// The transmitter's bit 4 as it reaches the receiver: its bits are timed
// from the start of frame it sent at 0.
double edgeAtBit4(double transmitterError)
{
    return kDelay + 4 * kBit * (1 + transmitterError);
}

// Where the fixture's receiver, its clock of 62.5 ns off by error, sees an
// edge that arrives at arrivalNs: a period of its clock after, as late as
// its clock's phase lets it be.
double seenAt(double arrivalNs, double error = 0)
{
    return arrivalNs + 62.5 * (1 + error);
}

TEST(ProofEdges, HardSynchronisationStartsTheFrameAtTheEdge)
{
    const SampleTrace trace = traceReceiver(kEdgeAtBit4, node(2), 0.01, node(2), -0.01, kDelay);
    ASSERT_GE(trace.samplesNs.size(), 4u);
    EXPECT_DOUBLE_EQ(trace.bitStartsNs[0], seenAt(kDelay, -0.01));
    EXPECT_DOUBLE_EQ(trace.samplesNs[0], seenAt(kDelay, -0.01) + 14 * kQ * 0.99);
    EXPECT_EQ(trace.values[0], true);
    EXPECT_EQ(trace.values[1], false);
}

// A controller sees an edge a period of its own clock late: an 8 MHz one
// 125 ns, an 80 MHz one 12.5 ns, beside each other on the same frame.
TEST(ProofEdges, EdgesCountOnTheReceiversClock)
{
    // 500 kbit/s: 8 MHz with a quantum of one period (16 tq), 80 MHz with
    // ten (16 tq of 125 ns).
    const ProofNode slow{"slow", {1, 8, 5, 2, 2, false}, 8e6, 1};
    const ProofNode fast{"fast", {10, 8, 5, 2, 2, false}, 80e6, 1};
    EXPECT_DOUBLE_EQ(traceReceiver(kEdgeAtBit4, fast, 0, slow, 0, kDelay).bitStartsNs[0], kDelay + 125);
    EXPECT_DOUBLE_EQ(traceReceiver(kEdgeAtBit4, slow, 0, fast, 0, kDelay).bitStartsNs[0], kDelay + 12.5);
    // The slow one samples a whole quantum later in the bit, the fast one a
    // tenth.
    EXPECT_DOUBLE_EQ(traceReceiver(kEdgeAtBit4, fast, 0, slow, 0, kDelay).samplesNs[0], kDelay + 125 + 14 * kQ);
}

TEST(ProofEdges, ALateEdgeWithinSjwRestartsTheBitBeyondItLengthensPhase1)
{
    // 2 % slower: the edge 4 * 16 * 0.02 = 1.28 tq late, within SJW 2.
    SampleTrace trace = traceReceiver(kEdgeAtBit4, node(2), 0.02, node(2), 0, kDelay);
    ASSERT_GE(trace.samplesNs.size(), 5u);
    EXPECT_NEAR(trace.samplesNs[4], seenAt(edgeAtBit4(0.02)) + 14 * kQ, 1e-9);
    // 5 % slower: 3.2 tq late, beyond SJW 2: phase 1 two quanta longer.
    trace = traceReceiver(kEdgeAtBit4, node(2), 0.05, node(2), 0, kDelay);
    EXPECT_NEAR(trace.samplesNs[4], seenAt(kDelay) + 4 * kBit + (14 + 2) * kQ, 1e-9);
    // The same with SJW 4 takes it all.
    trace = traceReceiver(kEdgeAtBit4, node(4), 0.05, node(4), 0, kDelay);
    EXPECT_NEAR(trace.samplesNs[4], seenAt(edgeAtBit4(0.05)) + 14 * kQ, 1e-9);
}

TEST(ProofEdges, AnEarlyEdgeEndsTheBitOrShortensPhase2)
{
    // 2 % faster: the edge 1.28 tq early, in phase 2 of bit 3: bit 4 starts at it.
    SampleTrace trace = traceReceiver(kEdgeAtBit4, node(2), -0.02, node(2), 0, kDelay);
    ASSERT_GE(trace.bitStartsNs.size(), 5u);
    EXPECT_NEAR(trace.bitStartsNs[4], seenAt(edgeAtBit4(-0.02)), 1e-9);
    // 5 % faster: 3.2 tq early, beyond SJW 2, in a phase 2 of 6 tq: phase 2
    // two quanta shorter.
    const ProofNode longPhase2{"n", {2, 3, 6, 6, 2, false}, 16e6, 1};
    trace = traceReceiver(kEdgeAtBit4, longPhase2, -0.05, longPhase2, 0, kDelay);
    EXPECT_NEAR(trace.bitStartsNs[4], seenAt(kDelay) + 4 * kBit - 2 * kQ, 1e-9);
}

TEST(ProofEdges, NoResynchronisationOnALateEdgeWhileSendingDominant)
{
    // The receiver sends a dominant bit 4 itself: its own echo and the
    // transmitter's late edge move nothing.
    std::vector<bool> own(7, false);
    own[4] = true;
    const SampleTrace trace = traceReceiver(kEdgeAtBit4, node(2), 0.02, node(2), 0, kDelay, own);
    ASSERT_GE(trace.samplesNs.size(), 5u);
    EXPECT_NEAR(trace.samplesNs[4], seenAt(kDelay) + 4 * kBit + 14 * kQ, 1e-9);
}

// The formulas are first order in the clock error: for the error flag,
// 2 df (13 t_bit - t_PS2) < t_PS2 leaves out that the bit's end, 13 t_bit
// from the edge, moves with the transmitter's clock too. Exactly, a node
// slow by df sampling after a transmitter fast by df needs
// 13 t_bit (1 - df) > (13 t_bit - t_PS2)(1 + df): df < t_PS2 / (26 t_bit
// - t_PS2), below the formula's t_PS2 / (26 t_bit - 2 t_PS2) by a factor
// of about 1 - t_PS2 / (26 t_bit). The simulation holds at least that.
// A controller sees an edge at the first period of its clock after it
// arrives, up to one period late: of its jump and of its phase that much,
// p = 1 / (periods a quantum) quanta, is lost to the edges, and the
// conditions become (SJW - p) / (20 n) and (phase - p) / (26 n - phase + p).
double exactTolerancePercent(const NetworkPlan& plan)
{
    double tolerance = HUGE_VAL;
    for (const PlannedNode& node : plan.nodes) {
        const CanTiming& t = node.row.timing;
        const double n = t.bitQuanta(), phases = std::min(t.phase1, t.phase2), p = 1.0 / t.quantumPeriods;
        tolerance = std::min({tolerance, 100 * (t.sjw - p) / (20 * n), 100 * (phases - p) / (26 * n - phases + p)});
    }
    return tolerance;
}

// Settings whose rate is exact, planned for two to four nodes of random
// families and clocks: the clock error every bit is still read right at is
// not below what the formulas give with the edges on the controllers'
// clocks, taken exactly, and never above the formulas' own.
TEST(ProofSweeps, TheSimulatedLimitIsNotBelowTheFormulas)
{
    std::mt19937 random(20261217);
    const double clocks[] = {8e6, 16e6, 20e6, 24e6, 32e6, 40e6, 48e6};
    const double rates[] = {125, 250, 500, 1000};
    int proven = 0;
    for (int round = 0; proven < 300 && round < 3000; ++round) {
        const double can = rates[random() % 4];
        std::vector<NetworkNode> nodes;
        const int count = 2 + int(random() % 3);
        for (int n = 0; n < count; ++n)
            nodes.push_back({"n" + std::to_string(n), clocks[random() % 7], std::nullopt,
                             &canFamilies()[random() % canFamilies().size()]});
        const NetworkPlan plan = planNetwork(can, nodes, {});
        if (plan.failure)
            continue;
        bool exact = true;
        for (const PlannedNode& planned : plan.nodes)
            exact = exact && planned.row.error == 0;
        if (!exact)
            continue;
        ++proven;
        const PlanProof proof = provePlan(plan);
        SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(can) + " kbit/s");
        EXPECT_TRUE(proof.ok);
        EXPECT_GE(proof.clockErrorLimitPercent, exactTolerancePercent(plan) * (1 - 1e-6));
    }
    EXPECT_EQ(proven, 300);
}

// A transmitter gives a receiver no more than the length of its bits: of
// transmitters of every family and clock near a rate, the smallest margin a
// receiver has is against the one with the shortest or the longest bit,
// the two the proof runs each receiver against.
TEST(ProofSweeps, TheShortestAndTheLongestBitBoundEveryTransmitter)
{
    std::mt19937 random(20261218);
    const double clocks[] = {8e6, 11059200, 14745600, 16e6, 20e6, 24e6, 33333333, 40e6};
    const ProofFrame frame;
    for (int round = 0; round < 40; ++round) {
        std::vector<NetworkNode> nodes;
        for (int n = 0; n < 5; ++n)
            nodes.push_back({"n" + std::to_string(n), clocks[random() % 8], std::nullopt,
                             &canFamilies()[random() % canFamilies().size()]});
        const NetworkPlan plan = planNetwork(250, nodes, {});
        if (plan.failure)
            continue;
        std::vector<ProofNode> proofNodes;
        for (const PlannedNode& planned : plan.nodes)
            proofNodes.push_back(proofNodeOf(planned));
        const auto bitNs = [](const ProofNode& node) {
            return node.timing.bitQuanta() * node.timing.quantumPeriods * 1e9 / node.clockHz;
        };
        const ProofNode& receiver = proofNodes[0];
        const auto shortest = std::min_element(proofNodes.begin() + 1, proofNodes.end(), [&](auto& a, auto& b) {
            return bitNs(a) < bitNs(b);
        });
        const auto longest = std::max_element(proofNodes.begin() + 1, proofNodes.end(), [&](auto& a, auto& b) {
            return bitNs(a) < bitNs(b);
        });
        for (ProofStimulus stimulus : {ProofStimulus::Stuffing, ProofStimulus::ErrorFlag, ProofStimulus::Frame})
            for (double e : {0.0, 0.002, -0.002}) {
                const auto margin = [&](const ProofNode& transmitter) {
                    return runStimulus(stimulus, transmitter, e, receiver, -e, 20, 150, frame).receiver.marginNs;
                };
                double least = HUGE_VAL;
                for (std::size_t t = 1; t < proofNodes.size(); ++t)
                    least = std::min(least, margin(proofNodes[t]));
                SCOPED_TRACE(std::to_string(round) + " " + proofStimulusKey(stimulus) + " " + std::to_string(e));
                EXPECT_NEAR(std::min(margin(*shortest), margin(*longest)), least, 1e-6);
            }
    }
}

// Nodes between the ends read the acknowledgement no harder than the end
// nodes: eight nodes of one setting on a bus hold as the two at its ends
// do, and each node's own margins are its own.
TEST(ProofSweeps, TheEndsBoundTheNodesBetweenThem)
{
    BusInputs bus;
    bus.lengthM = 40;
    bus.clockAccuracyPercent = 0.2;
    std::vector<NetworkNode> two, eight;
    for (int n = 0; n < 8; ++n)
        eight.push_back({"n" + std::to_string(n), 16e6, std::nullopt});
    two = {eight.front(), eight.back()};
    const PlanProof ends = provePlan(planNetwork(500, two, bus));
    const PlanProof all = provePlan(planNetwork(500, eight, bus));
    EXPECT_EQ(all.clockErrorLimitPercent, ends.clockErrorLimitPercent);
    EXPECT_EQ(all.lengthLimitM, ends.lengthLimitM);
    EXPECT_EQ(all.lengthLimitAtAccuracyM, ends.lengthLimitAtAccuracyM);
    ASSERT_EQ(all.nodes.size(), 8u);
    EXPECT_EQ(all.nodes.front().marginNs, ends.nodes.front().marginNs);
}

// Where the jump condition binds (SJW 1 tq: 1 / (20 * 16) = 0.3125 %
// against the phases' 2 / (2 (13 * 16 - 2)) = 0.485 %), a longer jump
// holds against larger clock errors.
TEST(ProofSweeps, ALongerJumpRaisesTheLimitWhereTheJumpBinds)
{
    const auto limit = [](int sjw) {
        ProofInputs inputs;
        inputs.nodes = {node(sjw), node(sjw)};
        inputs.nodeDelayNs = 150;
        inputs.busLengthM = 40;
        return prove(inputs).clockErrorLimitPercent;
    };
    const double one = limit(1), two = limit(2);
    EXPECT_GE(one, 0.3125);
    EXPECT_GT(two, one);
}

// At the reach the round-trip rule gives, arbitration and the
// acknowledgement hold, at exact clocks and at the accuracy the plan
// allows.
TEST(ProofSweeps, ArbitrationAndAcknowledgementHoldAtTheRulesReach)
{
    for (double can : {125.0, 500.0, 1000.0}) {
        const NetworkPlan plan = planNetwork(
            can, {{"near", 16e6, std::nullopt, findCanFamily("sja1000")}, {"far", 40e6, std::nullopt, findCanFamily("flexcan")}},
            {});
        ASSERT_FALSE(plan.failure);
        const ProofNode near = proofNodeOf(plan.nodes[0]), far = proofNodeOf(plan.nodes[1]);
        const double error = plan.tolerancePercent / 100;
        for (double e : {0.0, error, -error}) {
            SCOPED_TRACE(std::to_string(can) + " kbit/s, error " + std::to_string(e));
            for (ProofStimulus stimulus : {ProofStimulus::Arbitration, ProofStimulus::Acknowledge}) {
                EXPECT_TRUE(runStimulus(stimulus, near, e, far, -e, plan.maxBusLength, 150).transmitter.ok);
                EXPECT_TRUE(runStimulus(stimulus, far, e, near, -e, plan.maxBusLength, 150).transmitter.ok);
            }
        }
        const PlanProof proof = provePlan(plan);
        EXPECT_TRUE(proof.ok);
        EXPECT_GE(proof.lengthLimitM, plan.maxBusLength);
    }
}

// Two nodes of the same bytes at the ends of 138 m, each ±0.2 % off: the
// near node loses arbitration to the far one, cannot resynchronise on the
// edges of bits it sends dominant itself, and reads the far node's frame
// after it has lost with the far node's edges up to a round trip late:
// it reads a bit wrong. At 120 m every bit is read right.
TEST(ProofStimuli, TheLoserOfArbitrationReadsTheWinnersFrameToItsEnd)
{
    const auto proven = [](double lengthM) {
        BusInputs bus;
        bus.lengthM = lengthM;
        bus.clockAccuracyPercent = 0.2;
        const std::vector<std::uint32_t> bytes = {0x02, 0x2E, 0x18};
        const NetworkPlan plan = planNetwork(500, {{"a", 16e6, bytes}, {"b", 16e6, bytes}}, bus);
        EXPECT_FALSE(plan.failure);
        return provePlan(plan);
    };
    const PlanProof far = proven(138);
    EXPECT_FALSE(far.ok);
    EXPECT_FALSE(far.nodes[0].ok);
    EXPECT_EQ(far.nodes[0].stimulus, ProofStimulus::Arbitration);
    EXPECT_LT(far.nodes[0].marginNs, 0);
    const PlanProof near = proven(120);
    EXPECT_TRUE(near.ok);
    EXPECT_GT(near.nodes[0].marginNs, 0);
}

// A failure names the reading node (here out of step, 1 % off over the
// stuffing's 122 bits) and the one whose rate error put it out; the formulas' clock error is the plan's rule, the network's
// tolerance less the largest rate error, and none where a rate error alone
// is beyond it.
TEST(ProofText, TheCauseAndTheFormulasLikeForLike)
{
    const std::vector<std::uint32_t> own = {0x02, 0x2E, 0x18}, sja1000 = {0x02, 0x17};
    const NetworkPlan gw =
        planNetwork(500, {{"a", 16e6, own}, {"gw", 33333333, sja1000, findCanFamily("sja1000")}}, {});
    ASSERT_FALSE(gw.failure);
    const PlanProof failed = provePlan(gw);
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(proofFailureText(failed, gw),
              "Knoten a verliert bei ±0 % Taktfehler den Takt ab Bit 33 von Stopfbits: gw läuft -1.01 % neben der "
              "Rate");
    EXPECT_EQ(proofSweepLines(failed, gw).front(),
              "hält bis ±0.00 % Taktfehler; die Formeln geben keinen: gw läuft -1.01 % neben der Rate");
    // A node out of step says so where its margin would be shown.
    NodeProof lost;
    lost.outOfStepBit = 37;
    lost.outOfStepStimulus = ProofStimulus::Frame;
    EXPECT_EQ(nodeProofText(lost), "verliert den Takt ab Bit 37 von Rahmen");
    // 11.0592 MHz at 125 kbit/s: -0.54 %, beyond the network's ±0.48 %.
    const NetworkPlan off = planNetwork(125, {{"a", 11059200, std::nullopt}, {"b", 16e6, std::nullopt}}, {});
    EXPECT_NE(proofSweepLines(provePlan(off), off).front().find(
                  "die Formeln geben keinen: a läuft -0.54 % neben der Rate"),
              std::string::npos);
    // Exact rates: the whole tolerance, rounded down.
    const NetworkPlan exact = planNetwork(500, {{"a", 16e6, std::nullopt}, {"b", 16e6, std::nullopt}}, {});
    EXPECT_NE(proofSweepLines(provePlan(exact), exact).front().find("; die Formeln geben ±0.48 %"), std::string::npos);
}

// A node's margin is the distance from its sample point to the nearest
// edge that would change what it reads: it falls toward 0 as the bus
// nears the length the proof holds to, and is negative past it.
TEST(ProofSweeps, TheMarginShrinksToTheFailure)
{
    const auto proven = [](double lengthM) {
        BusInputs bus;
        bus.lengthM = lengthM;
        const std::vector<std::uint32_t> bytes = {0x02, 0x2E, 0x18};
        return provePlan(planNetwork(500, {{"a", 16e6, bytes}, {"b", 16e6, bytes}}, bus));
    };
    const double limit = proven(40).lengthLimitM;
    ASSERT_GT(limit, 70);
    const PlanProof below = proven(limit - 0.2), above = proven(limit + 0.2);
    EXPECT_TRUE(below.ok);
    EXPECT_GT(below.nodes[0].marginNs, 0);
    EXPECT_LT(below.nodes[0].marginNs, 5);  // 0.2 m is 2 ns each way
    EXPECT_FALSE(above.ok) << limit;
    EXPECT_LT(std::min(above.nodes[0].marginNs, above.nodes[1].marginNs), 0)
        << above.nodes[0].marginNs << " " << above.nodes[1].marginNs << " " << limit;
}

TEST(ProofFrames, AFrameAsTheWireCarriesIt)
{
    // Identifier 0, no data: the start of frame and the first four
    // identifier bits dominant, then a stuff bit.
    const FrameBits empty = frameBits({0, {}});
    const std::vector<bool>& bits = empty.bits;
    std::size_t ack = empty.ackSlot;
    ASSERT_GT(bits.size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(bits[i]);
    EXPECT_FALSE(bits[5]);
    EXPECT_EQ(bits.size(), ack + 9);
    // Never six equal bits before the CRC delimiter.
    for (const ProofFrame& frame : {ProofFrame{}, ProofFrame{0x7FF, {0xFF, 0xFF}}, ProofFrame{0, std::vector<std::uint8_t>(8, 0)}}) {
        const std::vector<bool> wire = frameBits(frame).bits;
        ack = frameBits(frame).ackSlot;
        int run = 1;
        for (std::size_t i = 1; i + 1 < ack; ++i) {
            run = wire[i] == wire[i - 1] ? run + 1 : 1;
            EXPECT_LT(run, 6) << i;
        }
    }
    // The CRC field, destuffed, holds CAN's CRC-15 (polynomial 0x4599,
    // which gives 0x059E over "123456789"): worked out apart from the code.
    const struct {
        ProofFrame frame;
        std::uint32_t crc;
    } crcs[] = {{ProofFrame{}, 0x52F3}, {ProofFrame{0x7FF, {0x00, 0x11}}, 0x0792}, {ProofFrame{0, {}}, 0}};
    for (const auto& c : crcs) {
        const std::vector<bool> wire = frameBits(c.frame).bits;
        ack = frameBits(c.frame).ackSlot;
        std::vector<int> plain;  // 1 recessive, as the CRC is reckoned
        int run = 0, last = -1;
        for (std::size_t i = 0; i + 1 < ack; ++i) {
            const int bit = wire[i] ? 0 : 1;
            // After five equal bits a stuff bit, which starts a run of its own.
            const bool stuff = run == 5;
            run = stuff || bit != last ? 1 : run + 1;
            last = bit;
            if (!stuff)
                plain.push_back(bit);
        }
        const std::size_t field = 19 + 8 * c.frame.data.size();
        ASSERT_EQ(plain.size(), field + 15) << c.frame.id;
        std::uint32_t crc = 0;
        for (std::size_t i = field; i < plain.size(); ++i)
            crc = crc << 1 | std::uint32_t(plain[i]);
        EXPECT_EQ(crc, c.crc) << c.frame.id;
    }
    const std::optional<ProofFrame> read = readProofFrame("0x123#DEADbeef").frame;
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, 0x123u);
    EXPECT_EQ(read->data, (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_FALSE(read->fd);
    EXPECT_TRUE(readProofFrame("7FF#").frame);
    for (const char* wrong : {"800#", "123", "123#ABC", "123#00112233445566778899", "12G#00", "123##", "123##8"})
        EXPECT_FALSE(readProofFrame(wrong).frame) << wrong;
}

// Three samples carry the majority: the margin is that of the two
// neighbouring samples that decide, at the sample point and the quanta
// before it, the MCP2515's half a quantum apart. At exact clocks and no
// delay, 16 tq with the sample point at 14 tq: one sample leaves 2 tq, three
// a quantum apart 3 tq (at 12 and 13 tq), half a quantum apart 2.5 tq.
TEST(ProofSampling, ThreeSamplesAreMeasuredByTheTwoThatDecide)
{
    const auto marginTq = [](ProofNode receiver) {
        return runStimulus(ProofStimulus::Stuffing, node(2), 0, receiver, 0, 0, 0).receiver.marginTq;
    };
    // Each less the period of its clock an edge is seen late: half a
    // quantum of two periods.
    EXPECT_DOUBLE_EQ(marginTq(node(2)), 1.5);
    EXPECT_DOUBLE_EQ(marginTq(node(2, true)), 2.5);
    ProofNode halfApart = node(2, true);
    halfApart.sampleSpacingTq = 0.5;
    EXPECT_DOUBLE_EQ(marginTq(halfApart), 2);
    // A planned node's spacing is its controller's.
    for (const auto& [family, spacing] : {std::pair{"mcp2515", 0.5}, {"sja1000", 1.0}, {"flexcan", 1.0}, {"canbt", 1.0}}) {
        const NetworkPlan plan = planNetwork(125, {{"n", 16e6, {}, findCanFamily(family)}}, {});
        ASSERT_FALSE(plan.failure) << family;
        EXPECT_EQ(proofNodeOf(plan.nodes[0]).sampleSpacingTq, spacing) << family;
    }
}

} // namespace
namespace {

// The error flag: the first node's flag, then the other's, which it sends
// from the bit after it saw the sixth dominant bit. The first node cannot
// resynchronise on the start of the second flag (its last sample read
// dominant) and drifts from its own start of flag to the second flag's
// end, 12 bits of the other node's after that one took the first flag's
// edge a period of its clock (half a quantum) late; it samples bit 13,
// the second flag's last, 222 of its quanta from its start of frame. At
// +0.2 % for the first node and -0.2 % for the other: 32 (1 + e) + 0.5 (1
// - e) + 192 (1 - e) - 222 (1 + e) = 192.5 (1 - e) - 190 (1 + e) = 1.735
// tq.
TEST(ProofStimuli, TheErrorFlagDriftsFromItsEdgeToTheDelimiter)
{
    const PairRun run = runStimulus(ProofStimulus::ErrorFlag, node(2), 0.002, node(2), -0.002, 0, 0);
    EXPECT_EQ(run.transmitter.bit, 13);
    EXPECT_NEAR(run.transmitter.marginTq, 192.5 * (1 - 0.002) - 190 * (1 + 0.002), 1e-9);
    EXPECT_TRUE(run.transmitter.ok);
    EXPECT_TRUE(run.receiver.ok);
}

// The other node's flag reaches the first a round trip late: on a long
// bus the first node still sees it where its delimiter should begin and
// reads that bit wrong, which one node sending both flags would not show.
TEST(ProofStimuli, TheFirstNodeSeesTheSecondFlagARoundTripLate)
{
    const auto first = [](double lengthM) {
        return runStimulus(ProofStimulus::ErrorFlag, node(2), 0, node(2), 0, lengthM, 150).transmitter;
    };
    EXPECT_TRUE(first(100).ok);
    const NodeProof late = first(150);
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.bit, 14);
    EXPECT_LT(late.marginNs, 0);
    EXPECT_TRUE(runStimulus(ProofStimulus::ErrorFlag, node(2), 0, node(2), 0, 150, 150).receiver.ok);
}

// Three samples read the majority: spaced 7.5 tq, the first lies in the
// bit before, and the two later ones decide. Nearest an edge they come at
// the start of frame: the middle one 14 - 7.5 = 6.5 tq after the bit's
// origin, which is half a quantum after the edge.
TEST(ProofSampling, ThreeSamplesReadTheMajority)
{
    ProofNode wide = node(2, true);
    wide.sampleSpacingTq = 7.5;
    const PairRun run = runStimulus(ProofStimulus::Stuffing, node(2), 0, wide, 0, 0, 0);
    EXPECT_TRUE(run.receiver.ok);
    EXPECT_EQ(run.receiver.bit, 0);
    EXPECT_DOUBLE_EQ(run.receiver.marginTq, 7);
}

} // namespace
