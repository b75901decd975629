#include "calc/can/controller_text.h"
#include "calc/can/fd.h"
#include "calc/network/fd_plan.h"
#include "calc/proof/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<bool> bitsOf(const std::string& bytes)
{
    std::vector<bool> bits;
    for (unsigned char c : bytes)
        for (int b = 7; b >= 0; --b)
            bits.push_back((c >> b) & 1);
    return bits;
}

// The CRC by long division, apart from the code's shift register: a
// register starting at init over n message bits leaves (init x^n + M x^w)
// mod P.
std::uint32_t dividedCrc(const std::vector<bool>& message, int width, std::uint32_t polynomial, std::uint32_t init)
{
    std::vector<bool> dividend(message.size() + width, false);
    for (std::size_t i = 0; i < message.size(); ++i)
        dividend[i] = message[i];
    for (int b = 0; b < width; ++b)
        dividend[b] = dividend[b] != bool((init >> (width - 1 - b)) & 1);
    for (std::size_t i = 0; i < message.size(); ++i)
        if (dividend[i])
            for (int b = 0; b <= width; ++b)
                dividend[i + b] = dividend[i + b] != bool(b == 0 || ((polynomial >> (width - b)) & 1));
    std::uint32_t crc = 0;
    for (std::size_t i = message.size(); i < dividend.size(); ++i)
        crc = crc << 1 | std::uint32_t(dividend[i]);
    return crc;
}

} // namespace

// The CRC polynomials against the catalogue's check values over
// "123456789" (register starting at 0), then two FD frames, one per CRC
// length, taken apart as a receiver does: the dynamic stuff bits to the
// data field's end, the fixed ones ahead of the stuff count and after every
// four bits, the stuff count Gray coded with its parity, and the CRC
// starting with a one in the register's top bit over the bits as sent
// with their dynamic stuff bits and the stuff count.
TEST(FdFrames, TheBitsOfTwoFramesOfKnownCrc)
{
    const std::vector<bool> check = bitsOf("123456789");
    EXPECT_EQ(canCrc(check, 15, 0x4599, 0), 0x059Eu);
    EXPECT_EQ(canCrc(check, 17, 0x1685B, 0), 0x04F03u);
    EXPECT_EQ(canCrc(check, 21, 0x102899, 0), 0x0ED841u);

    const struct {
        std::string text;
        int width;
        std::uint32_t polynomial;
        std::uint32_t crc;
    } frames[] = {{"123##1DEADBEEF01234567", 17, 0x1685B, 0x0AD7B}, {"7FF##3" + std::string(48, '0'), 21, 0x102899, 0x128CBB}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.text);
        const std::optional<ProofFrame> frame = readProofFrame(f.text).frame;
        ASSERT_TRUE(frame);
        const FrameBits wire = frameBits(*frame);
        ASSERT_TRUE(wire.brsBit && wire.backBit);
        // Recessive 1, as the frame is reckoned.
        std::vector<bool> sent;
        for (bool dominant : wire.bits)
            sent.push_back(!dominant);
        const std::size_t fixedBits = f.width == 17 ? 6 : 7;
        const std::size_t fieldStart = *wire.backBit - (4 + f.width + fixedBits);
        // The dynamic part: never six equal bits, each stuff bit counted.
        std::vector<bool> plain;
        int run = 0, stuffs = 0;
        for (std::size_t i = 0; i < fieldStart; ++i) {
            const bool stuff = run == 5;
            ASSERT_FALSE(stuff && i > 0 && sent[i] == sent[i - 1]) << i;
            run = stuff || i == 0 || sent[i] != sent[i - 1] ? 1 : run + 1;
            if (stuff)
                ++stuffs;
            else
                plain.push_back(sent[i]);
        }
        EXPECT_EQ(stuffs, wire.stuffBits);
        const std::size_t header = 1 + 11 + 1 + 1 + 1 + 1 + 1 + 1 + 4;
        ASSERT_EQ(plain.size(), header + 8 * frame->data.size());
        EXPECT_TRUE(plain[14]);  // FDF
        EXPECT_EQ(plain[16], frame->brs);
        EXPECT_EQ(plain[17], frame->esi);
        // The CRC field: a fixed stuff bit, the complement of the bit
        // before it, then four bits and another, to the field's end.
        std::vector<bool> field;
        for (std::size_t i = fieldStart, k = 0; i < *wire.backBit; ++i, ++k) {
            if (k % 5 == 0)
                EXPECT_NE(sent[i], sent[i - 1]) << "fixed stuff bit " << k;
            else
                field.push_back(sent[i]);
        }
        ASSERT_EQ(field.size(), std::size_t(4 + f.width));
        const unsigned count = stuffs % 8, gray = count ^ (count >> 1);
        EXPECT_EQ(field[0], bool(gray & 4));
        EXPECT_EQ(field[1], bool(gray & 2));
        EXPECT_EQ(field[2], bool(gray & 1));
        EXPECT_EQ(field[3], bool(((gray >> 2) ^ (gray >> 1) ^ gray) & 1));
        std::uint32_t crc = 0;
        for (std::size_t i = 4; i < field.size(); ++i)
            crc = crc << 1 | std::uint32_t(field[i]);
        std::vector<bool> covered(sent.begin(), sent.begin() + long(fieldStart));
        covered.insert(covered.end(), field.begin(), field.begin() + 4);
        EXPECT_EQ(crc, dividedCrc(covered, f.width, f.polynomial, 1u << (f.width - 1)));
        EXPECT_EQ(crc, f.crc);
        EXPECT_TRUE(sent[*wire.backBit]);  // the CRC delimiter, recessive
        EXPECT_EQ(wire.ackSlot, *wire.backBit + 1);
    }
    // FD lengths only; flags 0 to 7, FDF (4) implied.
    EXPECT_TRUE(readProofFrame("123##0").frame);
    EXPECT_TRUE(readProofFrame("123##5DEAD").frame->brs);
    EXPECT_TRUE(readProofFrame("123##1" + std::string(128, 'A')).frame);
    EXPECT_TRUE(readProofFrame("123##1" + std::string(18, 'A')).wrongLength);
    EXPECT_FALSE(readProofFrame("123##1" + std::string(130, 'A')).frame);
    // Without BRS the whole frame runs at the arbitration timing.
    EXPECT_FALSE(frameBits(*readProofFrame("123##0DEAD").frame).brsBit);
}

namespace {

// The five conditions as the simulation meets them: in clock periods, a
// controller seeing an edge up to one period late (as the classic
// proof's formulas take it), which comes off each jump and phase; the
// second condition in its exact form.
double exactFdTolerancePercent(const FdNetworkPlan& plan)
{
    double tolerance = HUGE_VAL;
    for (std::size_t n = 0; n < plan.nodes.size(); ++n) {
        const CanTiming& a = plan.arbitration.nodes[n].row.timing;
        const CanTiming& d = plan.nodes[n].data.timing;
        const double qN = a.quantumPeriods, qD = d.quantumPeriods;
        const double bitN = a.bitQuanta() * qN, bitD = d.bitQuanta() * qD;
        const double ps2N = a.phase2 * qN, ps2D = d.phase2 * qD;
        const double phasesN = std::min(a.phase1, a.phase2) * qN - 1;
        const double sjwN = a.sjw * qN - 1, sjwD = d.sjw * qD - 1;
        tolerance = std::min({tolerance, 100 * sjwN / (20 * bitN), 100 * phasesN / (26 * bitN - phasesN),
                              100 * sjwD / (20 * bitD), 100 * phasesN / (2 * ((6 * bitD - ps2D) + 7 * bitN)),
                              100 * (sjwD - std::max(0.0, qN - qD)) / (2 * ((2 * bitN - ps2N) + ps2D + 4 * bitD))});
    }
    return tolerance;
}

} // namespace

// FD plans of two or three nodes of the FD families at random clocks and
// rate pairs, their rates exact and no asymmetry: every bit read right,
// and the clock error the simulation holds to not below the five
// conditions taken as it meets them.
TEST(FdProof, TheSimulatedLimitIsNotBelowTheFiveConditions)
{
    std::mt19937 random(20261218);
    const double clocks[] = {20e6, 40e6, 60e6, 80e6};
    const std::pair<double, double> rates[] = {{500, 2000}, {250, 1000}, {500, 4000}, {1000, 5000}, {1000, 4000}};
    const char* families[] = {"m_can", "mcp2518fd", "flexcan_fd"};
    int proven = 0;
    for (int round = 0; proven < 12 && round < 400; ++round) {
        const auto [can, data] = rates[random() % 5];
        std::vector<NetworkNode> nodes;
        const int count = 2 + int(random() % 2);
        for (int n = 0; n < count; ++n)
            nodes.push_back({"n" + std::to_string(n), clocks[random() % 4], std::nullopt,
                             findCanFamily(families[random() % 3])});
        const FdNetworkPlan plan = planFdNetwork(can, nodes, {}, {data, std::nullopt, 0.0});
        if (plan.failure)
            continue;
        bool exact = true;
        for (std::size_t n = 0; n < plan.nodes.size(); ++n)
            exact = exact && plan.nodes[n].data.error == 0 && plan.arbitration.nodes[n].row.error == 0;
        if (!exact)
            continue;
        ++proven;
        SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(can) + "/" + std::to_string(data));
        const PlanProof proof = proveFdPlan(plan);
        EXPECT_TRUE(proof.ok);
        EXPECT_GE(proof.clockErrorLimitPercent, exactFdTolerancePercent(plan) * (1 - 1e-3));
        EXPECT_GE(proof.dataRateLimitKbit, data);
    }
    EXPECT_EQ(proven, 12);
}

namespace {

// 2 Mbit/s at 40 MHz: 500 ns bits in both phases' nodes below; the data
// phase at prescaler 4, 5 tq of 100 ns sampling at 400 ns.
ProofNode fdNode(CanTdc tdc)
{
    ProofNode node{"n", {1, 47, 16, 16, 16, false}, 40e6, 1};
    node.fd = ProofFdNode{{4, 1, 2, 1, 1, false}, tdc};
    return node;
}

ProofInputs fdInputs(CanTdc tdc, double nodeDelayNs, CanAsymmetry asymmetry)
{
    ProofInputs inputs;
    inputs.nodes = {fdNode(tdc), fdNode(tdc)};
    inputs.nodes[1].name = "m";
    inputs.busLengthM = 10;
    inputs.nodeDelayNs = nodeDelayNs;
    inputs.frame = defaultFdProofFrame();
    inputs.asymmetry = asymmetry;
    return inputs;
}

} // namespace

// A transmitter without compensation reads its own bit at its data sample
// point: a loop delay past it fails there, at the secondary check; with
// the compensation at the sample point it holds. The asymmetry's limit
// lies below the receivers' sample point in time and the period their
// clock sees the edge late by.
TEST(FdProof, TheTransmitterChecksItsBitsAtItsSecondarySamplePoint)
{
    const CanTdc off{false, 0}, on{true, 16};
    EXPECT_TRUE(prove(fdInputs(off, 300, {})).ok);
    const PlanProof late = prove(fdInputs(off, 450, {}));
    ASSERT_FALSE(late.ok);
    EXPECT_EQ(late.nodes[0].point, ProofPoint::Secondary);
    EXPECT_LT(late.nodes[0].secondaryMarginNs, 0);
    const PlanProof compensated = prove(fdInputs(on, 450, {}));
    EXPECT_TRUE(compensated.ok);
    EXPECT_NEAR(compensated.nodes[0].secondaryMarginNs, 100, 1);
    // The receivers' figure, the transmitters' along, up to what the
    // sample point at 400 ns and the compensation's 400 ns leave.
    EXPECT_GT(compensated.asymmetryLimitNs, 250);
    EXPECT_LT(compensated.asymmetryLimitNs, 400 + 25 + 1);
}

// A plan made for no asymmetry with its data phase sampling early holds
// without it and fails at the receivers with ISO 11898-2's figure.
TEST(FdProof, APlanWithoutAsymmetryFailsWithTheIsoFigure)
{
    const std::vector<NetworkNode> nodes = {{"a", 80e6, std::nullopt, findCanFamily("m_can")},
                                            {"b", 40e6, std::nullopt, findCanFamily("mcp2518fd")}};
    const FdNetworkPlan plan =
        planFdNetwork(500, nodes, {}, {8000, SamplePointRule{60, 60}, 0.0});
    ASSERT_FALSE(plan.failure);
    ProofInputs inputs = proofInputsOf(plan);
    EXPECT_TRUE(prove(inputs).ok);
    inputs.asymmetry = canAsymmetry(8000);
    const PlanProof proof = prove(inputs);
    ASSERT_FALSE(proof.ok);
    const auto failed = std::find_if(proof.nodes.begin(), proof.nodes.end(), [](const NodeProof& n) { return !n.ok; });
    EXPECT_NE(failed->point, ProofPoint::Arbitration);
}
