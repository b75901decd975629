// The bus in the choice: how far a setting's propagation segment reaches,
// whether it suits a bus, and which setting a bus leaves.

#include "calc/can/bus.h"
#include "calc/can/choice.h"
#include "calc/can/table.h"
#include "calc/can/text.h"
#include "calc/can/timing.h"
#include "calc/network/plan.h"

#include "scoped_locale.h"

#include "own_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

CanRow setting(int brp, int prs, int phs1, int phs2, double error = 0)
{
    return ownRow(brp, prs, phs1, phs2, 500, error);
}

TEST(CanBus, ThePropagationSegmentTakesTheRoundTrip)
{
    const struct {
        double fcpu;
        CanRow row;
        double nodeDelayNs, reach, shown;
    } cases[] = {
        // 16 MHz, BRP 1: tq 125 ns; PRS 7: 1000 ns = 2 (70 m * 5 ns/m + 150 ns).
        {16e6, setting(1, 7, 4, 1), 150, 70, 70},
        // BRP 0, PRS 6: 437.5 ns.
        {16e6, setting(0, 6, 3, 3), 150, 13.75, 13.75},
        {16e6, setting(0, 6, 3, 3), 0, 43.75, 43.75},
        // 2 tq of 62.5 ns do not even take two node delays: shown as 0.
        {16e6, setting(0, 1, 6, 5), 150, -17.5, 0},
        // Exactly two node delays: no cable at all.
        {16e6, setting(0, 3, 6, 5), 125, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "BRP " << brpOf(c.row) << " PRS " << prsOf(c.row) << ", "
                                        << c.nodeDelayNs << " ns");
        EXPECT_DOUBLE_EQ(canBusReach(c.row.timing, c.fcpu, c.nodeDelayNs), c.reach);
        EXPECT_DOUBLE_EQ(canMaxBusLength(c.row.timing, c.fcpu, c.nodeDelayNs), c.shown);
    }
}

TEST(CanBus, ASettingSuitsTheBusWithinItsReachAndTolerance)
{
    // BRP 1, PRS 7, PHS1 4, PHS2 1 at 16 MHz: reaches 70 m, tolerates
    // ±0.485 % with its own SJW 1.
    const CanRow row = setting(1, 7, 4, 1);
    const double tolerance = 100 * canOscillatorTolerance(row.timing);
    const struct {
        const char* what;
        CanRow row;
        BusInputs bus;
        bool suits;
    } cases[] = {
        {"nothing asked", row, {}, true},
        {"exactly its reach", row, {70.0, 150, std::nullopt, std::nullopt}, true},
        {"a metre more", row, {71.0, 150, std::nullopt, std::nullopt}, false},
        {"a slower node", row, {70.0, 151, std::nullopt, std::nullopt}, false},
        {"exactly its tolerance", row, {std::nullopt, 150, tolerance, std::nullopt}, true},
        {"more than its tolerance", row, {std::nullopt, 150, std::nextafter(tolerance, 1.0), std::nullopt}, false},
        {"the rate error counts", setting(1, 7, 4, 1, 0.3), {std::nullopt, 150, 0.2, std::nullopt}, false},
        {"no bytes", setting(1, 8, 3, 1), {}, false},
        {"nothing asked, any rate error", setting(1, 7, 4, 1, 1.7), {}, true},
        {"a length asks the tolerance too", setting(1, 7, 4, 1, 1.7), {10.0, 150, std::nullopt, std::nullopt}, false},
        {"a window alone does not", setting(1, 7, 4, 1, 1.7), {std::nullopt, 150, std::nullopt, SamplePointRule{80, 90, true}},
         true},
        {"a length of 0 needs a reach of 0", setting(0, 1, 6, 5), {0.0, 150, std::nullopt, std::nullopt}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canSuitsBus(c.row, 16e6, 500, c.bus), c.suits) << c.what;
}

struct Choice {
    int brp, prs, phs1, phs2;
};

bool operator==(const Choice& a, const Choice& b)
{
    return brpOf(a) == brpOf(b) && prsOf(a) == prsOf(b) && phs1Of(a) == phs1Of(b) && phs2Of(a) == phs2Of(b);
}

std::ostream& operator<<(std::ostream& out, const Choice& c)
{
    return out << "BRP " << brpOf(c) << " PRS " << prsOf(c) << " PHS1 " << phs1Of(c) << " PHS2 " << phs2Of(c);
}

using ChoiceTest = InLocale<testing::Test, German>;

TEST_F(ChoiceTest, TheBusNarrowsTheChoiceOrSaysWhatExists)
{
    const struct {
        double fcpu, can;
        BusInputs bus;
        std::optional<Choice> expected;
        const char* why;  // where nothing suits
    } cases[] = {
        {16e6, 1000, {}, Choice{0, 6, 3, 3}, ""},
        // 13.75 m are too short: the longer propagation segment.
        {16e6, 1000, {15.0, 150, std::nullopt, std::nullopt}, Choice{0, 7, 3, 2}, ""},
        {16e6, 500, {}, Choice{1, 7, 4, 1}, ""},
        {16e6, 500, {70.0, 150, std::nullopt, std::nullopt}, Choice{1, 7, 4, 1}, ""},
        // ±0.49 % are not enough: a longer phase 2.
        {16e6, 500, {std::nullopt, 150, 0.6, std::nullopt}, Choice{1, 7, 3, 2}, ""},
        {16e6, 500, {std::nullopt, 150, 1.5, std::nullopt}, std::nullopt,
         "Keine Einstellung für ±1,5 % Taktgenauigkeit: höchstens ±1,25 %"},
        {16e6, 500, {100.0, 150, std::nullopt, std::nullopt}, std::nullopt,
         "Keine Einstellung für 100 m: höchstens 70 m bei 500 kbit/s; 100 m erreicht 250 kbit/s"},
        // Every rate error of 14.7456 MHz at 250 kbit/s is beyond its
        // tolerance: that is the reason, not the length.
        {14745600, 250, {10.0, 150, std::nullopt, std::nullopt}, std::nullopt,
         "Keine Einstellung: kein Ratenfehler passt in seine Toleranz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fcpu << " / " << c.can << ", "
                                        << c.bus.lengthM.value_or(-1) << " m, ±"
                                        << c.bus.clockAccuracyPercent.value_or(-1) << " %");
        const SearchTable<CanRow> table = canTable(ownCanFamily(), c.fcpu, c.can, c.bus);
        if (!c.expected) {
            EXPECT_EQ(table.opening, -1);
            EXPECT_EQ(canNoOpeningText(ownCanFamily(), table, c.fcpu, c.can, c.bus), c.why);
            continue;
        }
        ASSERT_GE(table.opening, 0);
        const CanRow& row = table.rows[table.opening];
        EXPECT_EQ((Choice{brpOf(row), prsOf(row), phs1Of(row), phs2Of(row)}), *c.expected);
        EXPECT_TRUE(row.suitsBus);
        if (c.bus.lengthM) {
            EXPECT_GE(row.maxBusLength, *c.bus.lengthM);
        }
    }
}

} // namespace

namespace {

BusInputs prescribing(double low, double high)
{
    BusInputs bus;
    bus.samplePoint = SamplePointRule{low, high, low != high};
    return bus;
}

TEST(SamplePoint, ATargetDirectsTheChoiceAWindowBoundsIt)
{
    // A target after the rate error: 75 % rather than CAN's 87.5 %, no row greyed.
    const SearchTable<CanRow> target = canTable(ownCanFamily(), 16e6, 500, prescribing(75, 75));
    EXPECT_EQ(target.rows[target.opening].samplePoint, 75);
    EXPECT_FALSE(prescribing(75, 75).constrains());
    for (const CanRow& row : target.rows)
        EXPECT_EQ(row.suitsBus, canSuitsBus(row, 16e6, 500, {}));
    // A window: only rows inside, aiming at its centre; the rest greyed.
    const BusInputs window = prescribing(80, 85);
    const SearchTable<CanRow> inside = canTable(ownCanFamily(), 16e6, 500, window);
    EXPECT_EQ(inside.rows[inside.opening].samplePoint, 81.25);
    EXPECT_TRUE(window.constrains());
    for (const CanRow& row : inside.rows)
        EXPECT_EQ(row.suitsBus, row.encodable && row.samplePoint >= 80 && row.samplePoint <= 85);
    // Both ends belong to the window, decided on the exact sample point.
    const CanRow at75 = ownRow(1, 6, 3, 3, 500, 0);
    EXPECT_TRUE(canInSamplePointWindow(at75, {75, 80, true}));
    EXPECT_TRUE(canInSamplePointWindow(at75, {70, 75, true}));
    EXPECT_FALSE(canInSamplePointWindow(at75, {std::nextafter(75.0, 76.0), 80, true}));
    // A window with equal ends holds only that sample point: 85-85 at
    // 16 MHz / 500 kbit/s has no row there and passes none at 87.5 %.
    EXPECT_TRUE(canInSamplePointWindow(at75, {75, 75, true}));
    EXPECT_FALSE(canInSamplePointWindow(ownRow(1, 7, 4, 1, 500, 0), {85, 85, true}));
    const BusInputs equalEnds{std::nullopt, 150, std::nullopt, SamplePointRule{85, 85, true}};
    EXPECT_TRUE(equalEnds.constrains());
    EXPECT_EQ(canTable(ownCanFamily(), 16e6, 500, equalEnds).opening, -1);
    EXPECT_EQ(canNoOpeningText(ownCanFamily(), canTable(ownCanFamily(), 16e6, 500, equalEnds), 16e6, 500, equalEnds),
              "Keine Einstellung mit Abtastpunkt 85–85 %: nächster 87.5 %");
    // No row inside: the table opens on none, the line says what exists.
    const SearchTable<CanRow> none = canTable(ownCanFamily(), 4e6, 500, window);
    EXPECT_EQ(none.opening, -1);
    EXPECT_EQ(canNoOpeningText(ownCanFamily(), none, 4e6, 500, window), "Keine Einstellung mit Abtastpunkt 80–85 %: nächster 75.0 %");
    // The network aims at the window and keeps every free node inside.
    const NetworkPlan plan = planNetwork(500, {{"a", 16e6, {}}, {"b", 12e6, {}}, {"c", 20e6, {}}}, window);
    ASSERT_FALSE(plan.failure);
    for (const PlannedNode& node : plan.nodes)
        EXPECT_TRUE(node.row.samplePoint >= 80 && node.row.samplePoint <= 85) << node.name;
}

TEST(SamplePoint, IsReadAsATargetOrAWindow)
{
    const Notation german{",", ".", "\3"};
    const struct {
        const char* text;
        SamplePointFault fault;
        std::optional<SamplePointRule> rule;
    } cases[] = {
        {"", SamplePointFault::None, std::nullopt},
        {"87,5", SamplePointFault::None, SamplePointRule{87.5, 87.5}},
        {"80–85", SamplePointFault::None, SamplePointRule{80, 85, true}},
        {" 80 - 85,5 ", SamplePointFault::None, SamplePointRule{80, 85.5, true}},
        {"85-85", SamplePointFault::None, SamplePointRule{85, 85, true}},
        {"85-80", SamplePointFault::Reversed, std::nullopt},
        {"40", SamplePointFault::OutOfRange, std::nullopt},
        {"80-101", SamplePointFault::OutOfRange, std::nullopt},
        {"-80", SamplePointFault::OutOfRange, std::nullopt},
        {"87.5", SamplePointFault::NotANumber, std::nullopt},
        {"80-", SamplePointFault::NotANumber, std::nullopt},
        {"x", SamplePointFault::NotANumber, std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<SamplePointRule> rule;
        EXPECT_EQ(readSamplePointRule(c.text, german, rule), c.fault) << c.text;
        EXPECT_EQ(rule.has_value(), c.rule.has_value()) << c.text;
        if (rule && c.rule) {
            EXPECT_EQ(rule->low, c.rule->low) << c.text;
            EXPECT_EQ(rule->high, c.rule->high) << c.text;
            EXPECT_EQ(rule->window(), c.rule->window()) << c.text;
        }
    }
}

TEST(SamplePoint, ABusTooLongNamesTheRateThatReachesIt)
{
    // 16 MHz, 150 ns: 20, 32.5, 70, 170 and 370 m at 1000 to 125 kbit/s.
    const BusInputs bus{200.0, 150, std::nullopt, std::nullopt};
    EXPECT_EQ(canNoOpeningText(ownCanFamily(), canTable(ownCanFamily(), 16e6, 500, bus), 16e6, 500, bus),
              "Keine Einstellung für 200 m: höchstens 70 m bei 500 kbit/s; 200 m erreicht 125 kbit/s");
    const BusInputs far{20000.0, 150, std::nullopt, std::nullopt};
    EXPECT_EQ(canNoOpeningText(ownCanFamily(), canTable(ownCanFamily(), 16e6, 500, far), 16e6, 500, far),
              "Keine Einstellung für 20000 m: höchstens 70 m bei 500 kbit/s; 20000 m erreicht keine der "
              "üblichen Raten");
}

} // namespace
