#include "calc/can/controller_text.h"
#include "calc/can/fd.h"
#include "calc/network/fd_plan.h"
#include "calc/network/fd_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

NetworkNode fdNode(const char* name, double fcpu, const char* family,
                   std::optional<std::vector<std::uint32_t>> values = std::nullopt)
{
    return {name, fcpu, std::move(values), findCanFamily(family)};
}

const std::vector<NetworkNode> kThreeFamilies = {fdNode("mcu", 80e6, "m_can"), fdNode("spi", 40e6, "mcp2518fd"),
                                                 fdNode("gw", 60e6, "flexcan_fd")};

// One node of each FD family, worked by hand. At 500/2000 kbit/s every
// node samples at 80 % in both phases, each phase's bit exact:
// - m_can at 80 MHz: 160 tq of one clock period, NTSEG1 127, NTSEG2 32,
//   NSJW 32; data 40 tq, DTSEG1 31, DTSEG2 8, DSJW 8, TDCO 32;
// - mcp2518fd at 40 MHz: its reset values;
// - flexcan_fd at 60 MHz: 120 quanta of one period would need EPROPSEG
//   63 with EPSEG1 32 (prop 63 clock periods); 60 quanta of two keep prop
//   35 (70 periods), and the data phase takes the same quantum: 15 tq,
//   FPROPSEG 8, FPSEG1 3, FPSEG2 3, TDCOFF 24.
// At 1000/5000 no node's data bit of 16, 8 or 12 quanta samples at 80 %:
// all take 75 %.
TEST(FdNetwork, OneNodeOfEachFamilyWorkedByHand)
{
    struct Case {
        double can, data;
        double samplePoint, dataSamplePoint;
        std::vector<std::vector<std::uint32_t>> values;
    };
    const Case cases[] = {
        {500, 2000, 80, 80,
         {{0x3E007E1F, 0x00801E77, 0x00002000}, {0x003E0F0F, 0x000E0303, 0x00021000},
          {0x802B896B, 0x00122042, 0x80009800}}},
        {1000, 5000, 80, 75,
         {{0x1E003E0F, 0x00800A33, 0x00000C00}, {0x001E0707, 0x00040101, 0x00020600},
          {0x800B896B, 0x00021442, 0x80008900}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const FdNetworkPlan plan = planFdNetwork(c.can, kThreeFamilies, {}, {c.data, std::nullopt, std::nullopt});
        ASSERT_FALSE(plan.failure);
        ASSERT_EQ(plan.nodes.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(kThreeFamilies[i].name);
            const CanRow& arbitration = plan.arbitration.nodes[i].row;
            const CanRow& data = plan.nodes[i].data;
            EXPECT_DOUBLE_EQ(arbitration.rate, c.can);
            EXPECT_DOUBLE_EQ(data.rate, c.data);
            EXPECT_DOUBLE_EQ(arbitration.samplePoint, c.samplePoint);
            EXPECT_DOUBLE_EQ(data.samplePoint, c.dataSamplePoint);
            EXPECT_EQ(data.timing.quantumPeriods, arbitration.timing.quantumPeriods);
            EXPECT_TRUE(data.tdc.on);
            EXPECT_EQ(plan.nodes[i].values, c.values[i]);
        }
        EXPECT_EQ(plan.data.samplePointSpread, 0);
        EXPECT_EQ(plan.tolerance.condition, 2);
    }
}

TEST(FdNetwork, RefusesClassicNodesAndPlansAroundFixedOnes)
{
    const std::vector<NetworkNode> mixed = {fdNode("a", 80e6, "m_can"), fdNode("b", 16e6, "canbt"),
                                            fdNode("c", 16e6, "sja1000")};
    const FdNetworkPlan refused = planFdNetwork(500, mixed, {}, {2000, std::nullopt, std::nullopt});
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->kind, FdNetworkFailure::Kind::ClassicNodes);
    EXPECT_EQ(fdNetworkFailureText(refused, mixed),
              "CAN FD: klassische Knoten zerstören jeden FD-Rahmen mit einem Fehlerflag: b (canbt), c (sja1000)");

    // An mcp2518fd at its reset values, 80 % in both phases at 40 MHz:
    // the others aim at it, and its values are handed on as they are.
    std::vector<NetworkNode> nodes = kThreeFamilies;
    nodes.push_back(fdNode("fixed", 40e6, "mcp2518fd", std::vector<std::uint32_t>{0x003E0F0F, 0x000E0303, 0x0302103F}));
    const FdNetworkPlan plan = planFdNetwork(500, nodes, {}, {2000, std::nullopt, std::nullopt});
    ASSERT_FALSE(plan.failure);
    EXPECT_TRUE(plan.arbitration.nodes[3].fixed);
    EXPECT_EQ(plan.nodes[3].values, (std::vector<std::uint32_t>{0x003E0F0F, 0x000E0303, 0x00021000}));
    for (const FdPlannedNode& node : plan.nodes)
        EXPECT_DOUBLE_EQ(node.data.samplePoint, 80);

    // A fixed node whose FlexCAN BTF is 0 is refused.
    const std::vector<NetworkNode> noBtf = {
        fdNode("f", 40e6, "flexcan_fd", std::vector<std::uint32_t>{0x000FB9EF, 0x00032C63, 0x80009000})};
    const FdNetworkPlan bad = planFdNetwork(500, noBtf, {}, {2000, std::nullopt, std::nullopt});
    ASSERT_TRUE(bad.failure);
    EXPECT_EQ(bad.failure->kind, FdNetworkFailure::Kind::Refused);
}

// ISO 11898-2's figures, linear in the bit time between 2 and 5 Mbit/s;
// a receiver's figure given scales the transmitter's.
TEST(FdNetwork, AsymmetryFromTheTransceiverLimits)
{
    struct Case {
        double rate;
        double receiver, transmitter;
    };
    for (const Case& c : {Case{2000, 130, 100}, Case{5000, 90, 80}, Case{1000, 130, 100}, Case{8000, 90, 80},
                          Case{10000.0 / 3, 90 + 40.0 / 3, 80 + 20.0 / 3}}) {
        const CanAsymmetry asymmetry = canAsymmetry(c.rate);
        EXPECT_NEAR(asymmetry.receiverNs, c.receiver, 1e-9) << c.rate;
        EXPECT_NEAR(asymmetry.transmitterNs, c.transmitter, 1e-9) << c.rate;
    }
    const CanAsymmetry given = canAsymmetry(2000, 260);
    EXPECT_DOUBLE_EQ(given.receiverNs, 260);
    EXPECT_DOUBLE_EQ(given.transmitterNs, 200);

    // 40 MHz at 8 Mbit/s: 5 quanta of 25 ns, the sample point at 100 ns.
    const CanTiming data{1, 1, 2, 1, 1, false};
    EXPECT_EQ(canDataAsymmetryFault(data, {true, 4}, 40e6, 150, {90, 80}, 0), AsymmetryFault::None);
    EXPECT_EQ(canDataAsymmetryFault(data, {true, 4}, 40e6, 150, {100, 80}, 0),
              AsymmetryFault::ReceiverSamplesTooEarly);
    // The drift over 10 bits of 125 ns at ±0.5 %: 12.5 ns.
    EXPECT_EQ(canDataAsymmetryFault(data, {true, 4}, 40e6, 150, {87.5, 80}, 0.5),
              AsymmetryFault::ReceiverSamplesTooEarly);
    EXPECT_EQ(canDataAsymmetryFault(data, {true, 4}, 40e6, 150, {87.4, 80}, 0.5), AsymmetryFault::None);
    EXPECT_EQ(canDataAsymmetryFault(data, {true, 3}, 40e6, 150, {90, 80}, 0), AsymmetryFault::OffsetWithinAsymmetry);
    EXPECT_EQ(canDataAsymmetryFault(data, {}, 40e6, 20, {90, 80}, 0), AsymmetryFault::TransmitterSamplesTooEarly);

    // A receivers' figure no data timing of the node takes: no plan, and why.
    const std::vector<NetworkNode> one = {fdNode("spi", 40e6, "mcp2518fd")};
    const FdNetworkPlan plan = planFdNetwork(1000, one, {}, {8000, std::nullopt, 100.0});
    ASSERT_TRUE(plan.failure);
    EXPECT_EQ(plan.failure->kind, FdNetworkFailure::Kind::NoDataRow);
    EXPECT_EQ(plan.failure->asymmetry, AsymmetryFault::ReceiverSamplesTooEarly);
    EXPECT_EQ(fdNetworkFailureText(plan, one),
              "Knoten spi: mcp2518fd hat bei 40000000 Hz keine Datenphase für 8000 kbit/s: der Abtastpunkt liegt "
              "nicht hinter 100 ns Bitasymmetrie und der Drift");
}

}  // namespace
