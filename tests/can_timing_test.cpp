#include "calc/can/bus.h"
#include "calc/can/exact_timing.h"
#include "calc/can/search.h"
#include "calc/can/table.h"
#include "calc/can/text.h"
#include "calc/can/timing.h"

#include "scoped_locale.h"

#include "own_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>

namespace {

struct Timing {
    int prs, phs1, phs2, sjw;
    int quanta;
    double samplePoint;  // percent
    double tolerance;    // fraction
};

// Worked out by hand from the segment lengths (register value + 1).
const Timing kTimings[] = {
    // The jump condition decides: 1 / (20 * 14).
    {1, 8, 1, 0, 14, 1200.0 / 14, 1.0 / 280},
    // The phase condition decides: 2 / (2 * (13 * 14 - 2)).
    {1, 8, 1, 3, 14, 1200.0 / 14, 2.0 / 360},
    // First row of 16 MHz / 500 kbit/s.
    {1, 6, 5, 0, 16, 62.5, 1.0 / 320},
    {1, 6, 5, 3, 16, 62.5, 4.0 / 320},
    // Shortest and longest bit time.
    {1, 1, 1, 0, 7, 500.0 / 7, 1.0 / 140},
    {8, 8, 8, 3, 28, 1900.0 / 28, 4.0 / 560},
};

TEST(CanTiming, SamplePointAndToleranceOfHandComputedSettings)
{
    for (const Timing& t : kTimings) {
        SCOPED_TRACE(testing::Message() << "PRS " << prsOf(t) << " PHS1 " << phs1Of(t) << " PHS2 "
                                        << phs2Of(t) << " SJW " << t.sjw);
        const CanTiming timing = timingOfFields(0, prsOf(t), phs1Of(t), phs2Of(t), t.sjw);
        EXPECT_EQ(timing.bitQuanta(), t.quanta);
        EXPECT_DOUBLE_EQ(canSamplePoint(timing), t.samplePoint);
        EXPECT_DOUBLE_EQ(canOscillatorTolerance(timing), t.tolerance);
    }
    EXPECT_NEAR(canSamplePoint(timingOfFields(0, 1, 8, 1)), 85.714, 1e-3);
}

TEST(CanTiming, TheSearchListsEachSettingsSamplePoint)
{
    // Rows of the 16 MHz / 125 kbit/s search: the end of phase 1 in the bit.
    const struct {
        int brp, prs, phs1, phs2;
        double samplePoint;
    } worked[] = {{4, 5, 8, 8, 64}, {5, 6, 8, 3, 1700.0 / 21}, {7, 7, 4, 1, 87.5}, {7, 2, 7, 3, 75}};
    const std::vector<CanRow> rows = searchCan(ownCanFamily(), 16000000, 125);
    for (const auto& w : worked) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const CanRow& r) {
            return brpOf(r) == brpOf(w) && prsOf(r) == prsOf(w) && phs1Of(r) == phs1Of(w) && phs2Of(r) == phs2Of(w);
        });
        ASSERT_NE(row, rows.end()) << brpOf(w) << " " << prsOf(w) << " " << phs1Of(w) << " " << phs2Of(w);
        EXPECT_DOUBLE_EQ(row->samplePoint, w.samplePoint);
    }
}

class TimingTextTest : public InLocale<testing::TestWithParam<const char*>, FromParam> {
protected:
    bool german() const { return std::string(GetParam()) == "de_DE.UTF-8"; }
    std::string local(std::string text) const
    {
        if (german())
            for (char& c : text)
                if (c == '.')
                    c = ',';
        return text;
    }
};

CanRow setting(double baud, double error, int brp, int prs, int phs1, int phs2)
{
    return ownRow(brp, prs, phs1, phs2, baud, error);
}

TEST_P(TimingTextTest, ShowsRateSamplePointAndTolerance)
{
    // 16 MHz: the propagation segment of 2 tq (250 ns) takes no bus with
    // 150 ns a node, which is a warning of its own; 8 tq (1000 ns) take 70 m.
    EXPECT_EQ(canTimingText(withSjw(setting(500, 0, 1, 1, 6, 5), 0), 16e6, {}),
              local("500 kbit/s · Abtastpunkt 62.5 % (16 tq)\nOszillatortoleranz ±0.31 %\n"
                    "bis 0.0 m bei 150 ns je Knoten"));
    EXPECT_EQ(canSettingWarnings(withSjw(setting(500, 0, 1, 1, 6, 5), 0), 16e6, 500.0, {}),
              std::vector<std::string>{"deckt bei 150 ns je Knoten keinen Bus ab"});
    EXPECT_EQ(canTimingText(withSjw(setting(500, 0, 1, 7, 4, 1), 1), 16e6, {std::nullopt, 100, std::nullopt, std::nullopt}),
              local("500 kbit/s · Abtastpunkt 87.5 % (16 tq)\nOszillatortoleranz ±0.48 %\n"
                    "bis 80.0 m bei 100 ns je Knoten"));
    // A jump longer than phase 2 is the message line's error, not a line here.
    EXPECT_EQ(canTimingText(withSjw(setting(1000.0 / 14 / 0.5, 0, 1, 1, 8, 1), 3), 7e6, {}),
              local("142.857 kbit/s · Abtastpunkt 85.7 % (14 tq)\nOszillatortoleranz ±0.55 %\n"
                    "bis 27.1 m bei 150 ns je Knoten"));
}

TEST_P(TimingTextTest, WarnsOfARateErrorBeyondTheTolerance)
{
    // 14.7456 MHz / 250 kbit/s: 1.70 % off, but the timing takes ±0.51 %.
    const CanRow off = setting(245.76, 1.696, 3, 7, 3, 1);
    EXPECT_EQ(canTimingText(withSjw(off, 1), 14745600, {}),
              local("245.76 kbit/s · Abtastpunkt 86.7 % (15 tq)\nOszillatortoleranz ±0.51 %\n"
                    "bis 187.0 m bei 150 ns je Knoten"));
    EXPECT_EQ(canSettingWarnings(withSjw(off, 1), 14745600, std::nullopt, {}),
              std::vector<std::string>{"Ratenfehler größer als die Oszillatortoleranz: nur mit Knoten desselben Takts"});
    EXPECT_EQ(canSettingWarnings(withSjw(off, 1), 14745600, 250.0, {}), canSettingWarnings(withSjw(off, 1), 14745600, std::nullopt, {}));
    const auto beyond = [](const CanRow& row, int sjw, double accuracy = 0) {
        return canErrorAgainstTolerance(withSjw(row, sjw), accuracy, 16e6, std::nullopt) > 0;
    };
    EXPECT_TRUE(beyond(off, 1));
    // A longer jump tolerates more, but not 1.7 %.
    EXPECT_TRUE(beyond(off, 0));
    // The clock accuracy counts on top of the rate error.
    EXPECT_FALSE(beyond(setting(500, 0, 1, 7, 4, 1), 1, 0.48));
    EXPECT_TRUE(beyond(setting(500, 0, 1, 7, 4, 1), 1, 0.49));
    // Exactly at the tolerance is within it, decided on the exact rate:
    // at 24 MHz row 4,3,6,6 is 100/95 % off and tolerates 100/95 %.
    const SearchTable<CanRow> table = canTable(ownCanFamily(), 24e6, 250);
    const auto edge = std::find_if(table.rows.begin(), table.rows.end(), [](const CanRow& r) {
        return brpOf(r) == 4 && prsOf(r) == 3 && phs1Of(r) == 6 && phs2Of(r) == 6;
    });
    ASSERT_NE(edge, table.rows.end());
    EXPECT_EQ(canErrorAgainstTolerance(withSjw(*edge, 3), 0, 24e6, 250.0), 0);
    EXPECT_GT(canErrorAgainstTolerance(withSjw(*edge, 3), 5e-324, 24e6, 250.0), 0);
}

TEST_P(TimingTextTest, RateHasAtMostThreeDecimalsAndNoTrailingZeros)
{
    const std::pair<double, const char*> rates[] = {
        {484.84848484, "484.848"}, {333.3, "333.3"}, {1000.5, "1000.5"}, {125.0004, "125"},
        {-500, "-500"}, {99.9996, "100"}, {0.25, "0.25"},
    };
    for (const auto& [rate, shown] : rates) {
        const std::string text = canTimingText(withSjw(setting(rate, 0, 1, 1, 6, 5), 0), 16e6, {});
        EXPECT_EQ(text.substr(0, text.find(" kbit/s")), local(shown)) << rate;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, TimingTextTest, testing::Values("C", "de_DE.UTF-8"));

} // namespace

namespace {

// CAN FD's five tolerance conditions against hand-worked figures, in clock
// periods: at 40 MHz, 500 kbit/s of 80 tq (TSEG1 63, phase 2 16, SJW 16)
// with 2000 kbit/s of 20 tq (TSEG1 15, phase 2 4, SJW 4), a quantum of one
// period in both: 16 / 1600, 16 / 2048, 4 / 400, 16 / 1352 and 4 / 456;
// the second binds, 0.78125 %.
TEST(CanFdTolerance, TheFiveConditionsOfIso11898)
{
    const CanTiming nominal = splitTseg1(1, 63, 16, 16, false), data = splitTseg1(1, 15, 4, 4, false);
    const std::array<mpq_class, 5> conditions = exactCanFdConditionsPercent(nominal, data);
    const std::array<mpq_class, 5> worked = {mpq_class(1), mpq_class(25, 32), mpq_class(1), mpq_class(200, 169),
                                             mpq_class(50, 57)};
    for (std::size_t c = 0; c < 5; ++c)
        EXPECT_EQ(cmp(conditions[c], worked[c]), 0) << "condition " << c + 1;
    const CanFdTolerance tolerance = canFdTolerance(nominal, data);
    EXPECT_EQ(tolerance.condition, 2);
    EXPECT_DOUBLE_EQ(tolerance.percent, 0.78125);
    // A data quantum shorter than the arbitration one takes its difference
    // off the data jump: 2 periods against 1, condition 5 binds.
    const CanTiming coarse = splitTseg1(2, 31, 8, 8, false);
    const CanFdTolerance mixed = canFdTolerance(coarse, splitTseg1(1, 15, 4, 2, false));
    EXPECT_EQ(mixed.condition, 5);
    EXPECT_DOUBLE_EQ(mixed.percent, 100.0 * (2 - 1) / (2 * ((2 * 80 - 16) + 4 + 4 * 20)));
}

} // namespace
