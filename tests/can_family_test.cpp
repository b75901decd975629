#include "calc/can/decode.h"
#include "calc/can/controller.h"
#include "calc/can/search.h"
#include "calc/can/table.h"
#include "calc/network/plan.h"

#include "family_named.h"
#include "own_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The manuals' worked examples, read back.
struct Example {
    const char* family;
    double clockHz;
    std::vector<std::uint32_t> values;
    double rateKbit;
    double quantumNs;
    int prop;  // for families that split TSEG1, the split the figures take
    int phase1;
    int phase2;
    int sjw;
    double samplePoint;
};

TEST(CanFamily, TheManualsExamplesReadBackToTheirTiming)
{
    const Example examples[] = {
        {"sja1000", 16e6, {0x00, 0x1C}, 500, 125, 11, 2, 2, 1, 87.5},
        {"sja1000", 16e6, {0x43, 0x23}, 250, 500, 1, 3, 3, 2, 62.5},
        {"mcp2515", 16e6, {0x00, 0xB5, 0x01}, 500, 125, 6, 7, 2, 1, 87.5},
        {"mcp2515", 20e6, {0x04, 0xB1, 0x05}, 125, 500, 2, 7, 6, 1, 62.5},
        {"bxcan", 48e6, {0x001C0005}, 500, 125, 11, 2, 2, 1, 87.5},
        {"c_can", 10e6, {0x1600, 0}, 1000, 100, 5, 2, 2, 1, 80},
        {"c_can", 2e6, {0x34C1, 0}, 100, 1000, 1, 4, 4, 4, 60},
        {"flexcan", 24e6, {0x02310005}, 500, 125, 6, 7, 2, 1, 87.5},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.family + (" " + std::to_string(example.values[0])));
        const CanFamily& f = family(example.family);
        const CanDecoded decoded = decodeFamilyRegisters(f, example.values);
        ASSERT_TRUE(decoded.timing);
        const CanTiming& t = *decoded.timing;
        EXPECT_DOUBLE_EQ(canRateKbit(t, example.clockHz), example.rateKbit);
        EXPECT_DOUBLE_EQ(canQuantumNs(t, example.clockHz), example.quantumNs);
        EXPECT_EQ(t.prop, example.prop);
        EXPECT_EQ(t.phase1, example.phase1);
        EXPECT_EQ(t.phase2, example.phase2);
        EXPECT_EQ(t.sjw, example.sjw);
        EXPECT_DOUBLE_EQ(canSamplePoint(t), example.samplePoint);
        EXPECT_FALSE(t.threeSamples);
        const CanEncoded encoded = encodeFamilyTiming(f, t);
        EXPECT_EQ(encoded.values, example.values);
    }
}

// Every combination of the timing fields' values: those the family takes
// come back from their timing unchanged, and there are as many as its
// manual's limits allow.
TEST(CanFamily, EveryValueTheRegistersTakeComesBackFromItsTiming)
{
    const struct {
        const char* family;
        long accepted;
    } counts[] = {
        // SJW no longer than PHS2 (1 + 2 + 3 + 4 * 5 pairs), three samples
        // only with BRP above 0 (1 + 63 * 2).
        {"canbt", 26L * 8 * 8 * 127},
        {"sja1000", 64L * 4 * 2 * 8 * 16},
        // BTLMODE 1: PRSEG + PHSEG1 >= PHSEG2 > SJW, PHSEG2 of 2 tq or more.
        {"mcp2515", 152192},
        {"bxcan", 1024L * 4 * 8 * 16},
        {"c_can", 1024L * 4 * 8 * 15},
        // PROPSEG + PSEG1 of 4 tq or more, PSEG2 of 2 tq or more.
        {"flexcan", 256L * 4 * 2 * 61 * 7},
    };
    for (const auto& expected : counts) {
        SCOPED_TRACE(expected.family);
        const CanFamily& f = family(expected.family);
        int bits = 0;
        for (const FamilyField& field : f.fields)
            bits += field.bits.width;
        long accepted = 0;
        for (std::uint32_t combination = 0; combination < (std::uint32_t{1} << bits); ++combination) {
            std::vector<std::uint32_t> values(f.registers.size(), 0);
            std::uint32_t rest = combination;
            bool programmed = true;
            for (const FamilyField& field : f.fields) {
                const std::uint32_t raw = rest & ((std::uint32_t{1} << field.bits.width) - 1);
                rest >>= field.bits.width;
                values[field.bits.reg] |= raw << field.bits.shift;
                if (field.role == FamilyFieldRole::Phase2Programmed)
                    programmed = raw != 0;
            }
            const CanDecoded decoded = decodeFamilyRegisters(f, values);
            if (!programmed || !decoded.timing)
                continue;
            ++accepted;
            const CanEncoded encoded = encodeFamilyTiming(f, *decoded.timing);
            ASSERT_EQ(encoded.values, values) << combination;
        }
        EXPECT_EQ(accepted, expected.accepted);
    }
}

TEST(CanFamily, BitsOutsideTheTimingAreTheFirmwaresAndIgnored)
{
    // FlexCAN CTRL1 with CLK_SRC, LPB and LOM set; bxCAN BTR with SILM and
    // LBKM; MCP2515 CNF3 with SOF and WAKFIL.
    const struct {
        const char* family;
        std::vector<std::uint32_t> withOthers;
        std::vector<std::uint32_t> timingOnly;
        std::vector<std::uint32_t> masks;
    } cases[] = {
        {"flexcan", {0x02312005 | 0x1008}, {0x02310005}, {0xFFFF0087}},
        {"bxcan", {0xC01C0005}, {0x001C0005}, {0x037F03FF}},
        {"mcp2515", {0x00, 0xB5, 0xC1}, {0x00, 0xB5, 0x01}, {0xFF, 0xFF, 0x07}},
        {"c_can", {0x9600, 0xFFF0}, {0x1600, 0}, {0x7FFF, 0x000F}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.family);
        const CanFamily& f = family(each.family);
        EXPECT_EQ(familyTimingMasks(f), each.masks);
        const CanDecoded decoded = decodeFamilyRegisters(f, each.withOthers);
        ASSERT_TRUE(decoded.timing);
        EXPECT_EQ(encodeFamilyTiming(f, *decoded.timing).values, each.timingOnly);
    }
}

TEST(CanFamily, Mcp2515WithoutBtlmodeTakesPhase2FromPhase1)
{
    const CanFamily& f = family("mcp2515");
    // PHSEG1 7 tq, PHSEG2 field 2 tq but not programmed.
    CanDecoded decoded = decodeFamilyRegisters(f, {0x00, 0x35, 0x01});
    ASSERT_TRUE(decoded.timing);
    EXPECT_EQ(decoded.timing->phase2, 7);
    // PHSEG1 1 tq: phase 2 is the 2 tq the controller needs at least.
    decoded = decodeFamilyRegisters(f, {0x00, 0x05, 0x07});
    ASSERT_TRUE(decoded.timing);
    EXPECT_EQ(decoded.timing->phase2, 2);
}

TEST(CanFamily, RefusalsNameWhatIsWrong)
{
    using Kind = CanRefusal::Kind;
    using Role = FamilyFieldRole;
    const struct {
        const char* family;
        std::vector<std::uint32_t> values;
        Kind kind;
        Role role;
        int reg;
    } cases[] = {
        {"sja1000", {0x00}, Kind::Count, Role::Prescaler, 0},
        {"bxcan", {0x001C0005, 0}, Kind::Count, Role::Prescaler, 0},
        {"sja1000", {0x00, 0x11C}, Kind::NotInRegister, Role::Prescaler, 1},
        {"c_can", {0x10000, 0}, Kind::NotInRegister, Role::Prescaler, 0},
        {"c_can", {0x1000, 0}, Kind::Range, Role::Tseg1, 0},           // TSEG1 of 1 tq
        {"flexcan", {0x02000001}, Kind::Range, Role::Tseg1, 0},         // PROPSEG + PSEG1 of 3 tq
        {"flexcan", {0x02300005}, Kind::Range, Role::Phase2, 0},        // PSEG2 of 1 tq
        {"mcp2515", {0x00, 0xB5, 0x00}, Kind::Range, Role::Phase2, 0},  // PHSEG2 of 1 tq
        {"mcp2515", {0x00, 0x80, 0x02}, Kind::Phase2AboveTseg1, Role::Prescaler, 0},
        {"mcp2515", {0x40, 0xB5, 0x01}, Kind::SjwNotBelowPhase2, Role::Prescaler, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.family + (" " + std::to_string(each.values.back())));
        const CanDecoded decoded = decodeFamilyRegisters(family(each.family), each.values);
        EXPECT_FALSE(decoded.timing);
        EXPECT_EQ(decoded.refusal.kind, each.kind);
        if (each.kind == Kind::Range) {
            EXPECT_EQ(decoded.refusal.role, each.role);
        }
        EXPECT_EQ(decoded.refusal.reg, each.reg);
    }

    // Timings the registers cannot hold.
    const CanTiming wide{1025, 11, 2, 2, 1, false};
    EXPECT_EQ(encodeFamilyTiming(family("bxcan"), wide).refusal.role, Role::Prescaler);
    const CanTiming threeSamples{2, 11, 2, 2, 1, true};
    EXPECT_EQ(encodeFamilyTiming(family("bxcan"), threeSamples).refusal.kind, Kind::NoThreeSamples);
    const CanTiming sampledThrice{3, 6, 7, 2, 1, true};
    EXPECT_EQ(encodeFamilyTiming(family("flexcan"), sampledThrice).values, std::vector<std::uint32_t>{0x02310085});
    EXPECT_EQ(findCanFamily("sja2000"), nullptr);
}

// bxCAN at 8 MHz for 1000 kbit/s: 8 quanta of one period (TS1 + TS2 = 7,
// TS2 1 to 6) and 4 of two (TS1 + TS2 = 3); three periods give 1333 or
// 889 kbit/s, more than 5 % off.
TEST(CanFamily, SearchListsEachTimingTheRegistersHoldOnce)
{
    const std::vector<CanRow> rows = searchCan(family("bxcan"), 8e6, 1000);
    ASSERT_EQ(rows.size(), 8u);
    for (const CanRow& row : rows) {
        EXPECT_DOUBLE_EQ(row.rate, 1000);
        EXPECT_EQ(row.error, 0);
        EXPECT_EQ(row.timing.bitQuanta(), row.timing.quantumPeriods == 1 ? 8 : 4);
        EXPECT_FALSE(row.timing.threeSamples);
    }
    EXPECT_EQ(rows.front().timing, splitTseg1(1, 1, 6, 1, false));
    EXPECT_EQ(rows.back().timing, splitTseg1(2, 2, 1, 1, false));
}

// Every row of every family, for a few clocks and rates: its register
// values read back to the row's own timing, rate and sample point, its SJW
// the longest the phases allow, three samples only for a wanted rate of at
// most 125 kbit/s.
TEST(CanFamily, EverySearchedRowReadsBackFromItsRegisters)
{
    const struct {
        double fcpu;
        double can;
    } pairs[] = {{16e6, 500}, {8e6, 125}, {36e6, 250}, {40e6, 1000}, {20e6, 83.333}, {14745600, 100}};
    for (const CanFamily& f : canFamilies())
        for (const auto& pair : pairs) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(pair.fcpu) + " " + std::to_string(pair.can));
            const std::vector<CanRow> rows = searchCan(f, pair.fcpu, pair.can);
            EXPECT_FALSE(rows.empty());
            for (const CanRow& row : rows) {
                // Beyond the registers only where the family's listing asks.
                if (!row.encodable) {
                    EXPECT_TRUE(f.listing);
                    continue;
                }
                const CanEncoded encoded = encodeFamilyTiming(f, row.timing);
                ASSERT_EQ(encoded.refusal.kind, CanRefusal::Kind::None);
                const CanDecoded decoded = decodeFamilyRegisters(f, encoded.values);
                ASSERT_TRUE(decoded.timing);
                EXPECT_EQ(*decoded.timing, row.timing);
                EXPECT_NEAR(canRateKbit(row.timing, pair.fcpu), row.rate, 1e-9 * row.rate);
                EXPECT_GT(row.rate, 0.95 * pair.can);
                EXPECT_LT(row.rate, pair.can / 0.95);
                EXPECT_DOUBLE_EQ(row.samplePoint, canSamplePoint(row.timing));
                EXPECT_EQ(row.timing.sjw, familyRowSjw(f, row.timing.phase1, row.timing.phase2));
                const std::string name = f.name;
                const bool once = name == "bxcan" || name == "c_can" || f.fd;
                EXPECT_EQ(row.timing.threeSamples, !once && pair.can <= 125);
            }
        }
}

// The own controller's description lists its table: every bit of a
// divider of 1 to 64, propagation and phase 1 of 2 to 9 tq and phase 2 of
// 2 tq up to phase 1 whose quanta the listing rule takes, in that loop
// order, the rows with a segment of 9 tq (a register value of 8) listed and
// not encodable, each with its own SJW and sampling mode.
TEST(CanFamily, TheOwnDescriptionListsTheOwnTable)
{
    const CanFamily& own = ownCanFamily();
    for (double fcpu : {16e6, 8e6, 12e6, 14745600.0, 20e6, -16e6})
        for (double can : {1000.0, 500.0, 125.0, 83.333, 10.0, -500.0}) {
            SCOPED_TRACE(std::to_string(fcpu) + " " + std::to_string(can));
            std::vector<CanTiming> expected;
            for (int divider = 1; divider <= 64; ++divider)
                for (int prop = 2; prop <= 9; ++prop)
                    for (int phase1 = 2; phase1 <= 9; ++phase1)
                        for (int phase2 = 2; phase2 <= phase1; ++phase2)
                            if (canBitListed(fcpu, divider, can, 1 + prop + phase1 + phase2))
                                expected.push_back({divider, prop, phase1, phase2, std::min(4, phase2),
                                                    divider > 1 && can <= 125});
            const std::vector<CanRow> listed = searchCan(own, fcpu, can);
            ASSERT_EQ(listed.size(), expected.size());
            for (std::size_t i = 0; i < listed.size(); ++i) {
                EXPECT_EQ(listed[i].timing, expected[i]) << i;
                const CanTiming& t = expected[i];
                EXPECT_EQ(listed[i].encodable, t.prop <= 8 && t.phase1 <= 8 && t.phase2 <= 8) << i;
            }
        }
    // 16 MHz / 500 kbit/s: 36 rows, the first of 16 tq, 5 of them with a
    // segment of 9 tq that no register byte holds.
    const std::vector<CanRow> typical = searchCan(own, 16e6, 500);
    ASSERT_EQ(typical.size(), 36u);
    EXPECT_EQ(typical.front().timing, (CanTiming{2, 2, 7, 6, 4, false}));
    EXPECT_EQ(typical.front().samplePoint, 62.5);
    EXPECT_EQ(std::count_if(typical.begin(), typical.end(), [](const CanRow& row) { return !row.encodable; }), 5);
}

TEST(CanFamily, SjwIsTheLongestThePhasesAllow)
{
    EXPECT_EQ(familyRowSjw(family("sja1000"), 7, 6), 4);
    EXPECT_EQ(familyRowSjw(family("sja1000"), 2, 3), 2);
    EXPECT_EQ(familyRowSjw(family("sja1000"), 0, 3), 1);  // TSEG1 of 1 tq: no phase 1
    EXPECT_EQ(familyRowSjw(family("mcp2515"), 7, 2), 1);  // below PHSEG2
    EXPECT_EQ(familyRowSjw(family("mcp2515"), 7, 8), 4);
}

}  // namespace

// The setting each family's table opens on, worked by hand: the smallest
// error, the sample point nearest CAN's (the lower of two as near), then
// the largest tolerance at the row's SJW, then the longest propagation.
TEST(FamilyChoice, TakesWhatTheOwnRulesTakeInTheFamilysTerms)
{
    const struct {
        const char* family;
        double clockHz;
        double can;
        std::vector<std::uint32_t> values;
    } cases[] = {
        // 16 tq of 125 ns: TSEG1 13, TSEG2 2, phase 1 2 tq, SJW 2 tq.
        {"sja1000", 16e6, 500, {0x40, 0x1C}},
        // The same at 125 kbit/s with a divider of 2: sampled three times.
        {"sja1000", 8e6, 125, {0x41, 0x9C}},
        // 16 tq of 250 ns; propagation as long as PRSEG holds (8 tq),
        // PS1 5 tq, PS2 2 tq, SJW below PS2.
        {"mcp2515", 16e6, 250, {0x01, 0xA7, 0x01}},
        // 48 MHz / 6: 16 tq.
        {"bxcan", 48e6, 500, {0x011C0005}},
        // 20 tq: 85 % and 90 % as near 87.5 %, the lower taken; 8 tq would
        // sample at 87.5 % with a phase 2 of 1 tq, which is not chosen.
        {"c_can", 20e6, 500, {0x2F81, 0}},
        {"flexcan", 40e6, 500, {0x04610007}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.family) + " " + std::to_string(each.clockHz));
        const CanFamily& f = family(each.family);
        const SearchTable<CanRow> table = canTable(f, each.clockHz, each.can);
        ASSERT_GE(table.opening, 0);
        const CanRow& row = table.rows[table.opening];
        EXPECT_EQ(encodeFamilyTiming(f, row.timing).values, each.values);
        EXPECT_GE(row.timing.phase2, 2);
    }
}

// A network of every family at 500 kbit/s: each node's register values
// read back by its family give the network's rate and the sample point
// the plan shows for it.
TEST(FamilyNetwork, EveryNodesValuesGiveTheRateAndThePlansSamplePoint)
{
    const std::vector<NetworkNode> nodes = {
        {"own", 16e6, std::nullopt, &family("canbt")},
        {"gateway", 16e6, std::vector<std::uint32_t>{0x00, 0x1C}, &family("sja1000")},
        {"sensor", 8e6, std::nullopt, &family("mcp2515")},
        {"drive", 36e6, std::nullopt, &family("bxcan")},
        {"motor", 40e6, std::nullopt, &family("flexcan")},
        {"logger", 20e6, std::nullopt, &family("c_can")},
    };
    const NetworkPlan plan = planNetwork(500, nodes, {});
    ASSERT_FALSE(plan.failure) << int(plan.failure->kind);
    ASSERT_EQ(plan.nodes.size(), nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const PlannedNode& node = plan.nodes[n];
        SCOPED_TRACE(node.name);
        EXPECT_EQ(node.family, nodes[n].family);
        const CanDecoded decoded = decodeFamilyRegisters(*node.family, node.values);
        ASSERT_TRUE(decoded.timing);
        EXPECT_EQ(*decoded.timing, node.row.timing);
        EXPECT_DOUBLE_EQ(canRateKbit(node.row.timing, node.fcpu), 500);
        EXPECT_DOUBLE_EQ(canSamplePoint(node.row.timing), node.row.samplePoint);
        EXPECT_GE(node.row.timing.phase2, 2);
    }
    EXPECT_EQ(plan.nodes[1].values, (std::vector<std::uint32_t>{0x00, 0x1C}));
    // The MCP2515 at 8 MHz has 8 quanta and samples at 75 % at most; the
    // fixed gateway samples at 87.5 %: every other node lies between.
    EXPECT_DOUBLE_EQ(plan.samplePointSpread, 12.5);
    for (const PlannedNode& node : plan.nodes) {
        EXPECT_GE(node.row.samplePoint, 75);
        EXPECT_LE(node.row.samplePoint, 87.5);
    }

    // A fixed node of another family its registers do not take, or whose
    // values run off the rate, gives no plan and says why.
    NetworkPlan refused = planNetwork(500, {{"gw", 16e6, std::vector<std::uint32_t>{0x00, 0x80, 0x07}, &family("mcp2515")}}, {});
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->kind, NetworkFailure::Kind::Refused);
    EXPECT_EQ(refused.failure->refusal.kind, CanRefusal::Kind::Phase2AboveTseg1);
    refused = planNetwork(250, {nodes[1]}, {});
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->kind, NetworkFailure::Kind::RateOff);
    // Values for another family's registers: as many as it has, each within.
    NetworkNode read;
    EXPECT_EQ(readNetworkNode("gw", "16000000", "0x1C0005 0", cNotation(), false, read, family("bxcan")),
              NodeInputFault::Values);
    EXPECT_EQ(readNetworkNode("gw", "16000000", "0x100000000", cNotation(), false, read, family("bxcan")),
              NodeInputFault::Values);
    EXPECT_EQ(readNetworkNode("gw", "48000000", "0x001C0005", cNotation(), false, read, family("bxcan")),
              NodeInputFault::None);
    EXPECT_EQ(read.fixedValues, (std::vector<std::uint32_t>{0x001C0005}));
}
