// Register bytes read back, and one plan for every node of a network.

#include "calc/can/choice.h"
#include "calc/can/controller.h"
#include "calc/can/decode.h"
#include "calc/can/table.h"
#include "calc/can/text.h"
#include "calc/can/timing.h"
#include "calc/network/columns.h"
#include "calc/network/plan.h"
#include "calc/network/text.h"

#include "scoped_locale.h"

#include "own_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct Fields {
    int brp, prs, phs1, phs2, sjw;
    bool smp;
};

bool operator==(const Fields& a, const Fields& b)
{
    return brpOf(a) == brpOf(b) && prsOf(a) == prsOf(b) && phs1Of(a) == phs1Of(b) && phs2Of(a) == phs2Of(b)
           && a.sjw == b.sjw && a.smp == b.smp;
}

std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    return out << "BRP " << brpOf(f) << " PRS " << prsOf(f) << " PHS1 " << phs1Of(f) << " PHS2 " << phs2Of(f)
               << " SJW " << f.sjw << " SMP " << f.smp;
}

Fields fieldsOf(const DecodedSetting& s)
{
    return {brpOf(s.row), prsOf(s.row), phs1Of(s.row), phs2Of(s.row), lengthFieldValue(s.row.timing.sjw), s.row.timing.threeSamples};
}

TEST(CanDecode, ReadsTheBytesOrSaysWhyTheControllerWouldNot)
{
    const struct {
        int bytes[3];
        Fields fields;
        const char* refusal;
        std::size_t warnings;
    } cases[] = {
        {{0x02, 0x2E, 0x18}, {1, 7, 4, 1, 1, false}, "", 0},
        {{0x0E, 0x2E, 0x19}, {7, 7, 4, 1, 1, true}, "", 0},
        {{0x02, 0x28, 0x1E}, {1, 4, 7, 1, 1, false}, "", 0},
        {{0x01, 0x2E, 0x18}, {}, "CANBT1: reservierte Bits gesetzt (0x01)", 0},
        {{0x82, 0x2E, 0x18}, {}, "CANBT1: reservierte Bits gesetzt (0x80)", 0},
        {{0x02, 0x3F, 0x18}, {}, "CANBT2: reservierte Bits gesetzt (0x11)", 0},
        {{0x02, 0xAE, 0x18}, {}, "CANBT2: reservierte Bits gesetzt (0x80)", 0},
        {{0x02, 0x2E, 0x98}, {}, "CANBT3: reservierte Bits gesetzt (0x80)", 0},
        {{0x02, 0x4E, 0x18}, {}, "Fehler: SJW länger als PHS2", 0},
        {{0x00, 0x2E, 0x19}, {}, "Fehler: Oversampling nur bei BRP>0", 0},
        {{0x02, 0x2E, 0x100}, {}, "256 ist kein Byte", 0},
        // Taken, but not what CAN advises.
        {{0x02, 0x00, 0x18}, {1, 0, 4, 1, 0, false}, "", 2},  // and 1 tq covers no bus
        {{0x02, 0x2E, 0x32}, {1, 7, 1, 3, 1, false}, "", 1},
        {{0x02, 0x6E, 0x72}, {1, 7, 1, 7, 3, false}, "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bytes[0] << " " << c.bytes[1] << " "
                                        << c.bytes[2]);
        const Decoded decoded = decodeCanRegisters(ownCanFamily(), {std::uint32_t(c.bytes[0]), std::uint32_t(c.bytes[1]), std::uint32_t(c.bytes[2])}, 16e6, 150);
        EXPECT_EQ(canRefusalText(ownCanFamily(), decoded.refusal), c.refusal);
        ASSERT_EQ(decoded.setting.has_value(), *c.refusal == '\0');
        if (!decoded.setting)
            continue;
        EXPECT_EQ(fieldsOf(*decoded.setting), c.fields);
        EXPECT_EQ(decoded.setting->warnings.size(), c.warnings);
    }
    // Where the timing leaves CAN: above 1000 kbit/s, no bus covered.
    const DecodedSetting fast = *decodeCanRegisters(ownCanFamily(), {std::uint32_t(0x02), std::uint32_t(0x02), std::uint32_t(0x02)}, 16e6, 150).setting;
    std::vector<std::string> said;
    for (DecodeWarning warning : fast.warnings)
        said.push_back(decodeWarningText(warning, 150));
    EXPECT_EQ(said, (std::vector<std::string>{
                        "PRS, PHS1 oder PHS2 ist 0: die Suche listet das nicht (PHS2 0 lässt nur ein Zeitquantum "
                        "nach dem Abtastpunkt)",
                        "Rate über 1000 kbit/s, dem Höchsten, das CAN erlaubt",
                        "deckt bei 150 ns je Knoten keinen Bus ab"}));
    const DecodedSetting known = *decodeCanRegisters(ownCanFamily(), {std::uint32_t(0x02), std::uint32_t(0x2E), std::uint32_t(0x18)}, 16e6, 150).setting;
    EXPECT_EQ(known.row.rate, 500);
    EXPECT_EQ(known.row.samplePoint, 87.5);
    EXPECT_EQ(known.row.maxBusLength, 70);
}

std::vector<double> samplePointsOf(const NetworkPlan& plan)
{
    std::vector<double> points;
    for (const PlannedNode& node : plan.nodes)
        points.push_back(node.row.samplePoint);
    return points;
}

// Why there is no plan, as the front ends say it; empty where there is one.
std::string failureText(double can, const std::vector<NetworkNode>& nodes, const BusInputs& bus)
{
    return networkFailureText(planNetwork(can, nodes, bus));
}

Fields fieldsOf(const PlannedNode& n)
{
    return {brpOf(n.row), prsOf(n.row), phs1Of(n.row), phs2Of(n.row), lengthFieldValue(n.row.timing.sjw), n.row.timing.threeSamples};
}

TEST(CanNetwork, TwoClocksMeetAsNearTheTargetAsTheWeakerCan)
{
    // 12 MHz reaches 83.3 % at best; 16 MHz stays at 87.5 %, the nearer.
    const NetworkPlan plan = planNetwork(500, {{"body", 16e6, {}}, {"sensor", 12e6, {}}}, {});
    ASSERT_FALSE(plan.failure);
    ASSERT_EQ(plan.nodes.size(), 2u);
    EXPECT_EQ(fieldsOf(plan.nodes[0]), (Fields{1, 7, 4, 1, 1, false}));
    EXPECT_EQ(fieldsOf(plan.nodes[1]), (Fields{1, 6, 1, 1, 1, false}));
    EXPECT_NEAR(plan.samplePointSpread, 87.5 - 1000.0 / 12, 1e-9);
    EXPECT_EQ(plan.limitingNode, "body");
    EXPECT_DOUBLE_EQ(plan.tolerancePercent, 100 * canOscillatorTolerance(timingOfFields(0, 7, 4, 1, 1)));
    EXPECT_DOUBLE_EQ(plan.maxBusLength, std::min(70.0, canMaxBusLength(plan.nodes[1].row.timing, 12e6, 150)));
    EXPECT_TRUE(plan.warnings.empty());
    EXPECT_EQ(plan.nodes[0].values[1], 0x2E);
}

TEST(CanNetwork, NodesMeetAtACommonSamplePointTheirOwnPicksWouldMiss)
{
    // Alone: 87.5 %, 83.3 % and 75 %. 4 MHz reaches no more than 75 %, and
    // the others can meet it there.
    const NetworkPlan plan =
        planNetwork(500, {{"a", 16e6, {}}, {"b", 12e6, {}}, {"c", 4e6, {}}}, {});
    ASSERT_FALSE(plan.failure);
    EXPECT_EQ(samplePointsOf(plan), (std::vector<double>{75, 75, 75}));
    EXPECT_EQ(plan.samplePointSpread, 0);
    EXPECT_EQ(canTable(ownCanFamily(), 16e6, 500).rows[canTable(ownCanFamily(), 16e6, 500).opening].samplePoint, 87.5);
}

TEST(CanNetwork, AFixedNodePullsTheOthers)
{
    // A node in the field at 75 % (BRP 1, PRS 6, PHS1 3, PHS2 3, SJW 3).
    const NetworkPlan plan = planNetwork(
        500, {{"gateway", 16e6, std::vector<std::uint32_t>{0x02, 0x6C, 0x36}}, {"sensor", 12e6, {}}}, {});
    ASSERT_FALSE(plan.failure);
    EXPECT_TRUE(plan.nodes[0].fixed);
    EXPECT_EQ(fieldsOf(plan.nodes[0]), (Fields{1, 6, 3, 3, 3, false}));
    EXPECT_EQ(plan.nodes[1].row.samplePoint, 75);
    EXPECT_EQ(plan.samplePointSpread, 0);
    // Bytes the controller does not take end the plan, naming the node.
    EXPECT_EQ(failureText(500, {{"old", 16e6, std::vector<std::uint32_t>{0x02, 0x4E, 0x18}}}, {}),
              "Knoten old: Fehler: SJW länger als PHS2");
}

std::vector<std::string> warningTexts(const NetworkPlan& plan)
{
    std::vector<std::string> texts;
    for (const NetworkWarning& warning : plan.warnings)
        texts.push_back(networkWarningText(warning, plan));
    return texts;
}

using Texts = std::vector<std::string>;

TEST(CanNetwork, ANodeOffTheRateIsWarnedOrEndsThePlan)
{
    const NetworkPlan plan = planNetwork(250, {{"body", 16e6, {}}, {"gateway", 14745600, {}}}, {});
    ASSERT_FALSE(plan.failure);
    EXPECT_EQ(warningTexts(plan), Texts{"gateway: Ratenfehler +1.70 % über der Netztoleranz ±0.48 % (von body)"});
    EXPECT_TRUE(planBreaksItsRules(plan));
    EXPECT_EQ(failureText(1000, {{"slow", 1e6, {}}}, {}), "Knoten slow: Keine CAN-Einstellung innerhalb von 5 %");
}

TEST(CanNetwork, FixedBytesAtAnotherRateEndThePlan)
{
    // 0x06 0x2E 0x16 at 14.7456 MHz: BRP 3, 15 tq, 245.76 kbit/s.
    const std::vector<NetworkNode> nodes = {{"a", 16e6, {}}, {"gw", 14745600, std::vector<std::uint32_t>{0x06, 0x2E, 0x16}}};
    EXPECT_EQ(failureText(500, nodes, {}), "Knoten gw: feste Bytes ergeben 245.76 kbit/s, nicht 500 kbit/s");
    EXPECT_EQ(failureText(245.76, nodes, {}), "");
}

TEST(CanNetwork, AFixedNodeThatMissesTheBusSaysWhichPart)
{
    const NetworkNode gateway{"gateway", 16e6, std::vector<std::uint32_t>{0x02, 0x2E, 0x18}};  // 70 m, ±0.48 %
    const struct {
        BusInputs bus;
        Texts warnings;
    } cases[] = {
        {{100.0, 150, std::nullopt, std::nullopt}, {"gateway (feste Register): reichen bis 70.0 m, der Bus ist 100 m lang"}},
        {{std::nullopt, 150, 1.0, std::nullopt},
         {"gateway (feste Register): Toleranz ±0.48 % deckt ±1 % Taktgenauigkeit nicht"}},
        {{70.0, 150, 0.4, std::nullopt}, {}},
    };
    for (const auto& c : cases) {
        const NetworkPlan plan = planNetwork(500, {gateway}, c.bus);
        ASSERT_FALSE(plan.failure);
        EXPECT_EQ(warningTexts(plan), c.warnings);
        EXPECT_EQ(planBreaksItsRules(plan), !c.warnings.empty());
    }
    // What reading the bytes back warns of comes with them, and is advice.
    const NetworkPlan advised = planNetwork(1600 / 3.0, {{"old", 16e6, std::vector<std::uint32_t>{0x02, 0x2E, 0x32}}}, {});
    EXPECT_EQ(warningTexts(advised), Texts{"old (feste Register): PHS2 größer als PHS1: CAN rät davon ab"});
    EXPECT_FALSE(planBreaksItsRules(advised));
}

// Within a window the nodes agree before they aim at its centre: 85 % and
// 83.3 % would each be nearer 85 % alone, but both sample at 87.5 %.
TEST(CanNetwork, WithinAWindowTheNodesAgreeFirst)
{
    const std::vector<NetworkNode> nodes = {{"n0", 20e6, {}, findCanFamily("c_can")},
                                            {"n1", 24e6, {}, findCanFamily("sja1000")}};
    const NetworkPlan plan = planNetwork(125, nodes, {std::nullopt, 150, std::nullopt, SamplePointRule{80, 90, true}});
    ASSERT_FALSE(plan.failure) << networkFailureText(plan);
    EXPECT_EQ(plan.nodes[0].row.samplePoint, 87.5);
    EXPECT_EQ(plan.nodes[1].row.samplePoint, 87.5);
    // A target alone still comes first: each as near 85 % as it can.
    const NetworkPlan aimed = planNetwork(125, nodes, {std::nullopt, 150, std::nullopt, SamplePointRule{85, 85, false}});
    EXPECT_GT(aimed.samplePointSpread, 0);
}

// A warning is on the node that causes it, with its figures; a node whose
// rate is exact is no cause of a tolerance another node sets.
TEST(CanNetwork, AWarningIsOnTheNodeThatCausesIt)
{
    const CanFamily& sja1000 = *findCanFamily("sja1000");
    const CanFamily& mcp2515 = *findCanFamily("mcp2515");
    const CanFamily& bxcan = *findCanFamily("bxcan");
    std::vector<NetworkNode> nodes = {{"a", 16e6, {}},
                                      {"b", 8e6, {}},
                                      {"c", 24e6, {}},
                                      {"m", 16e6, {}, &mcp2515},
                                      {"x", 36e6, {}, &bxcan},
                                      {"gw", 16e6, std::vector<std::uint32_t>{0x00, 0x1C}, &sja1000},
                                      {"s", 20e6, {}, &sja1000}};
    const NetworkPlan gw = planNetwork(500, nodes, {40.0, 150, 0.5, std::nullopt});
    ASSERT_FALSE(gw.failure) << networkFailureText(gw);
    for (const PlannedNode& node : gw.nodes)
        ASSERT_EQ(node.row.error, 0) << node.name;
    EXPECT_EQ(warningTexts(gw), Texts{"gw (feste Register): Toleranz ±0.31 % deckt ±0.5 % Taktgenauigkeit nicht"});
    EXPECT_EQ(gw.warnings.front().node, 5u);
    EXPECT_EQ(nodeWarningTexts(gw, 0), Texts{});
    EXPECT_TRUE(planBreaksItsRules(gw));

    const NetworkPlan rates = planNetwork(250, {{"a", 18432000, {}, &sja1000}, {"b", 16e6, {}, &mcp2515}}, {});
    EXPECT_EQ(warningTexts(rates), Texts{"a: Ratenfehler -2.40 % über der Netztoleranz ±0.31 % (von b)"});
    EXPECT_EQ(nodeWarningTexts(rates, 1), Texts{});
    // With an accuracy, both figures; a fixed node's tolerance that does
    // not cover its own rate error names it.
    const NetworkPlan both = planNetwork(
        250, {{"body", 16e6, {}}, {"gw", 14745600, std::vector<std::uint32_t>{0x06, 0x2E, 0x16}}},
        {std::nullopt, 150, 0.1, std::nullopt});
    EXPECT_EQ(warningTexts(both),
              (Texts{"gw (feste Register): Ratenfehler +1.70 % und Taktgenauigkeit ±0.1 % über der Netztoleranz "
                     "±0.48 % (von body)",
                     "gw (feste Register): Toleranz ±0.51 % deckt Ratenfehler +1.70 % und ±0.1 % Taktgenauigkeit "
                     "nicht"}));
    EXPECT_EQ(nodeWarningTexts(both, 0), Texts{});
}

TEST(CanNetwork, WhatCannotBePlannedIsRefused)
{
    const struct {
        double can;
        std::vector<NetworkNode> nodes;
        const char* failure;
    } cases[] = {
        {500, {{"a", 16e6, {}}, {"a", 12e6, {}}}, "Knoten a: Der Name ist doppelt"},
        {500, {{"a b", 16e6, {}}}, "Knoten a b: Name aus 1 bis 40 Buchstaben, Ziffern, _ - . erwartet"},
        {500, {{"a", -16e6, {}}}, "Knoten a: Takt ist keine Zahl ab 1 Hz"},
        {500, {{"a", NAN, std::vector<std::uint32_t>{0x02, 0x2E, 0x18}}}, "Knoten a: Takt ist keine Zahl ab 1 Hz"},
        {500, {{"a", 0, {}}}, "Knoten a: Takt ist keine Zahl ab 1 Hz"},
        {500, {{"a", 16e6, std::vector<std::uint32_t>{256, 0x2E, 0x18}}},
         "Knoten a: Drei Bytes von 0 bis 255 erwartet, z. B. 0x02 0x28 0x1E"},
        {-500, {{"a", 16e6, {}}}, "CAN-Baud ist keine Zahl über 0"},
        {INFINITY, {{"a", 16e6, {}}}, "CAN-Baud ist keine Zahl über 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText(c.can, c.nodes, {}), c.failure);
}

TEST(CanNetwork, AmongEqualPlansEachNodeInTurnTakesWhatItWouldAlone)
{
    // n0 can sit at 66.67 % or 70.83 % and keep the plan's figures; alone
    // it would take 70.83 %, the nearer CAN's recommendation.
    const NetworkPlan plan = planNetwork(250,
                                         {{"n0", 18025421, {}},
                                          {"n1", 24e6, {}},
                                          {"n2", 4e6, std::vector<std::uint32_t>{0x00, 0x06, 0x4A}}},
                                         {26.0, 150, std::nullopt, std::nullopt});
    ASSERT_FALSE(plan.failure);
    EXPECT_NEAR(plan.nodes[0].row.samplePoint, 1700 / 24.0, 1e-9);
}

TEST(CanNetwork, OneNodeIsTheSingleNodeChoice)
{
    for (const auto& [fcpu, can] : {std::pair{16e6, 500.0}, {8e6, 1000.0}, {16e6, 125.0}, {12e6, 500.0}}) {
        const NetworkPlan plan = planNetwork(can, {{"only", fcpu, {}}}, {});
        const SearchTable<CanRow> table = canTable(ownCanFamily(), fcpu, can);
        const CanRow& alone = table.rows[table.opening];
        EXPECT_EQ(fieldsOf(plan.nodes[0]), (Fields{brpOf(alone), prsOf(alone), phs1Of(alone), phs2Of(alone),
                                                   lengthFieldValue(alone.timing.sjw), familyRowThreeSamples(ownCanFamily(), alone.timing.quantumPeriods, can)}))
            << fcpu << " / " << can;
    }
}

// The plan found by trying every combination of the free nodes'
// candidates: the farthest node from the target, nearest first; then the
// sample points closest together; then the largest tolerance of the
// weakest node; then, node by node, the setting each would take alone.
struct Figures {
    double farthest, spread, tolerance;
};

// The candidates in the order the node prefers them alone.
std::vector<CanRow> inOrderOfChoice(std::vector<CanRow> rows, double can)
{
    std::vector<CanRow> ordered;
    while (!rows.empty()) {
        const std::ptrdiff_t best = recommendedCanRow(rows, can);
        ordered.push_back(rows[best]);
        rows.erase(rows.begin() + best);
    }
    return ordered;
}

std::vector<CanRow> bestByTryingAll(double can, const std::vector<double>& clocks)
{
    std::vector<std::vector<CanRow>> candidates;
    for (double fcpu : clocks) {
        const SearchTable<CanRow> table = canTable(ownCanFamily(), fcpu, can);
        std::vector<CanRow> rows;
        for (std::size_t i : smallestErrorRows(table.rows, false))
            rows.push_back(table.rows[i]);
        candidates.push_back(inOrderOfChoice(rows, can));
    }
    const double target = recommendedSamplePoint(can);
    std::optional<Figures> best;
    std::vector<std::size_t> bestPick;
    std::vector<std::size_t> pick(clocks.size(), 0);
    for (;;) {
        Figures figures{0, 0, HUGE_VAL};
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (std::size_t n = 0; n < clocks.size(); ++n) {
            const CanRow& row = candidates[n][pick[n]];
            figures.farthest = std::max(figures.farthest, std::fabs(row.samplePoint - target));
            low = std::min(low, row.samplePoint);
            high = std::max(high, row.samplePoint);
            figures.tolerance = std::min(
                figures.tolerance, 100 * canOscillatorTolerance(row.timing));
        }
        figures.spread = high - low;
        // Better figures, or equal ones with picks earlier in the order of
        // choice, the first node first.
        const auto better = [&](const Figures& a, const Figures& b) {
            constexpr double e = 1e-9;
            if (std::fabs(a.farthest - b.farthest) > e)
                return a.farthest < b.farthest;
            if (std::fabs(a.spread - b.spread) > e)
                return a.spread < b.spread;
            if (std::fabs(a.tolerance - b.tolerance) > e)
                return a.tolerance > b.tolerance;
            return pick < bestPick;
        };
        if (!best || better(figures, *best)) {
            best = figures;
            bestPick = pick;
        }
        std::size_t n = 0;
        while (n < pick.size() && ++pick[n] == candidates[n].size())
            pick[n++] = 0;
        if (n == pick.size())
            break;
    }
    std::vector<CanRow> rows;
    for (std::size_t n = 0; n < clocks.size(); ++n)
        rows.push_back(candidates[n][bestPick[n]]);
    return rows;
}

TEST(CanNetwork, ThePlanIsTheBestOfEveryCombination)
{
    const struct {
        double can;
        std::vector<double> clocks;
    } cases[] = {
        {500, {16e6, 12e6}},         {500, {16e6, 8e6}},          {250, {16e6, 20e6}},
        {125, {8e6, 12e6}},          {1000, {16e6, 24e6}},        {500, {16e6, 12e6, 4e6}},
        {250, {8e6, 12e6, 20e6}},    {125, {16e6, 10e6, 12e6}},   {500, {24e6, 20e6, 16e6}},
        {250, {18025421, 24e6}},     {100, {14745600, 11059200, 16e6}},
    };
    for (const auto& c : cases) {
        std::vector<NetworkNode> nodes;
        for (double fcpu : c.clocks)
            nodes.push_back({"n" + std::to_string(nodes.size()), fcpu, {}});
        const NetworkPlan plan = planNetwork(c.can, nodes, {});
        ASSERT_FALSE(plan.failure) << c.can;
        const std::vector<CanRow> best = bestByTryingAll(c.can, c.clocks);
        SCOPED_TRACE(testing::Message() << c.can << " kbit/s, " << c.clocks.size() << " nodes from "
                                        << c.clocks[0]);
        for (std::size_t n = 0; n < c.clocks.size(); ++n) {
            const CanRow& row = plan.nodes[n].row;
            EXPECT_EQ((Fields{brpOf(row), prsOf(row), phs1Of(row), phs2Of(row), 0, false}),
                      (Fields{brpOf(best[n]), prsOf(best[n]), phs1Of(best[n]), phs2Of(best[n]), 0, false}))
                << "node " << n;
        }
    }
}

} // namespace

namespace {

// A planned node's clock reads as a clock typed in the node list does: in
// the locale's notation with its grouping; csv and json keep C's digits.
TEST(NetworkColumns, AClockIsShownInTheLocalesGrouping)
{
    const NetworkColumn& clock = *std::find_if(networkColumns().begin(), networkColumns().end(),
                                               [](const NetworkColumn& column) { return std::string(column.key) == "clock_hz"; });
    const NetworkPlan plan = planNetwork(125, {{"a", 16e6, {}}, {"b", 14745600.5, {}}}, {});
    ASSERT_FALSE(plan.failure);
    ScopedLocale locale;
    ASSERT_TRUE(locale.use("de_DE.UTF-8"));
    EXPECT_EQ(networkCellText(clock, plan.nodes[0]), "16.000.000");
    EXPECT_EQ(networkCellText(clock, plan.nodes[1]), "14.745.600,5");
    EXPECT_EQ(networkCsvCell(clock, plan.nodes[0]), "16000000");
    ASSERT_TRUE(locale.use("en_US.UTF-8"));
    EXPECT_EQ(networkCellText(clock, plan.nodes[0]), "16,000,000");
}

} // namespace
