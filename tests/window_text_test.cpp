#include "app/text/bit_layout.h"
#include "app/text/cell_match.h"
#include "app/text/proof_layout.h"
#include "app/text/column_extent.h"
#include "app/text/spin_text.h"
#include "calc/can/timing.h"
#include "calc/core/cell_text.h"

#include "scoped_locale.h"

#include "own_rows.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

namespace {

using Texts = std::vector<std::string>;

TEST(CellText, ExtremesNameTheWidestTexts)
{
    ColumnExtent doubles(false);
    EXPECT_EQ(doubles.widestCandidates(), Texts{});
    for (double value : {3.5, -HUGE_VAL, -16000000.0, 0.25, 10101.0101})
        doubles.add(value);
    EXPECT_EQ(doubles.widestCandidates(), (Texts{"-16000000.000000", "10101.010100", "-inf"}));

    ColumnExtent withNan(false);
    withNan.add(std::nan(""));
    withNan.add(HUGE_VAL);
    EXPECT_EQ(withNan.widestCandidates(), (Texts{"inf", "nan", "-nan"}));

    ColumnExtent integers(true);
    for (int value : {7, 4095, 0})
        integers.add(value);
    EXPECT_EQ(integers.widestCandidates(), (Texts{"0", "4095"}));
}

// The type-ahead match against the text the table shows: every prefix of
// the shown text matches, in any letter case; a changed character does not.
TEST(CellText, TypeAheadMatchesPrefixesOfTheShownText)
{
    const double values[] = {0, -0.0, 7, -5.2188552188552109, 10101.010101, 9.9999996,
                             1e300, -HUGE_VAL, HUGE_VAL, std::nan(""), -std::nan(""), 2.5e-7};
    ScopedLocale locale;
    for (const char* name : {"C", "de_DE.UTF-8"}) {
        ASSERT_TRUE(locale.use(name));
        for (const double value : values) {
            for (const bool integer : {false, true}) {
                if (integer && !(std::fabs(value) < 1e9))
                    continue;
                const std::string shown = cellText(value, integer);
                SCOPED_TRACE(testing::Message() << name << " '" << shown << "'");
                for (std::size_t length = 0; length <= shown.size(); ++length) {
                    std::string typed = shown.substr(0, length);
                    ASSERT_TRUE(cellTextStartsWith(value, integer, typed)) << "'" << typed << "'";
                    for (char& c : typed)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    ASSERT_TRUE(cellTextStartsWith(value, integer, typed)) << "'" << typed << "'";
                    if (length == 0)
                        continue;
                    typed = shown.substr(0, length - 1) + (shown[length - 1] == '7' ? '8' : '7');
                    EXPECT_FALSE(cellTextStartsWith(value, integer, typed)) << "'" << typed << "'";
                }
                EXPECT_FALSE(cellTextStartsWith(value, integer, shown + "0"));
                EXPECT_FALSE(cellTextStartsWith(value, integer, std::string(10000, '1')));
            }
        }
    }
}

TEST(SpinText, SjwFollowsTheSpinButtonText)
{
    const std::pair<const char*, int> cases[] = {
        {"2", 2}, {"0", 0}, {"3", 3}, {"7", 3}, {"-1", 0}, {"+1", 1},
        {"99999999999", 3}, {"", 1}, {"-", 1}, {"1.5", 1}, {"x", 1},
    };
    for (const auto& [text, sjw] : cases)
        EXPECT_EQ(sjwFromSpinText(text, 1), sjw) << "'" << text << "'";
}

} // namespace

namespace {

// Texts as wide as 7 units a character, as a font might draw them.
double sevenPerCharacter(const std::string& text)
{
    return 7.0 * text.size();
}

// The timing of those register values with that SJW register value and
// sampling mode.
CanTiming bitOf(int brp, int prs, int phs1, int phs2, int sjw, bool threeSamples)
{
    return timingOfFields(brp, prs, phs1, phs2, sjw, threeSamples);
}

// An FD setting's two bits, each at the whole width, the data phase's
// under the arbitration phase's: each titled left of its sample point's
// figure, or above it where the figure leaves no room; no propagation time
// under the data phase's.
TEST(BitLayout, AnFdSettingsTwoBitsOneUnderTheOther)
{
    const CanTiming arbitration{1, 8, 5, 2, 2, false}, data{1, 1, 1, 1, 1, false};
    const std::vector<BitLayout> bits = layoutFdBits(arbitration, data, 16e6, 150, 320, 15, sevenPerCharacter);
    ASSERT_EQ(bits.size(), 2u);
    EXPECT_EQ(bits[0].quanta, 16);
    EXPECT_EQ(bits[1].quanta, 4);
    EXPECT_DOUBLE_EQ(bits[1].cellWidth, 80);
    EXPECT_EQ(bits[0].title.text, "Arbitration");
    EXPECT_DOUBLE_EQ(bits[0].title.y, bits[0].samplePoint.y);
    EXPECT_LE(bits[0].title.x + bits[0].title.width, bits[0].samplePoint.x);
    // The data bit's sample point at 75 %, 240 units in: "Daten" fits
    // beside it.
    EXPECT_EQ(bits[1].title.text, "Daten");
    EXPECT_DOUBLE_EQ(bits[1].title.y, bits[1].samplePoint.y);
    EXPECT_GT(bits[1].segments[0].label.y, bits[0].propagation.y);
    EXPECT_GT(bits[1].cellsTop, bits[0].height);
    EXPECT_EQ(bits[1].propagation.text, "");
    EXPECT_DOUBLE_EQ(bits[1].height, bits[1].samplePoint.y + 15);
    EXPECT_EQ(bits[1].description.rfind("Daten: Bit aus 4 tq", 0), 0u);
    // A sample point too early for the title beside it: the title above.
    const std::vector<BitLayout> early =
        layoutFdBits(arbitration, CanTiming{1, 0, 1, 14, 1, false}, 16e6, 150, 320, 15, sevenPerCharacter);
    EXPECT_LT(early[1].title.y + 15, early[1].cellsTop);
}

TEST(BitLayout, CellsSegmentsAndTheSamplePoint)
{
    // 16 tq: Sync 1, Prop 8, Phase 1 5, Phase 2 2, in 320 units: 20 a quantum.
    const BitLayout layout = layoutBit(bitOf(1, 7, 4, 1, 1, false), 16e6, 150, 320, 15,
                                       sevenPerCharacter);
    EXPECT_EQ(layout.quanta, 16);
    EXPECT_DOUBLE_EQ(layout.cellWidth, 20);
    ASSERT_EQ(layout.segments.size(), 4u);
    const double starts[] = {0, 20, 180, 280}, widths[] = {20, 160, 100, 40};
    const int quanta[] = {1, 8, 5, 2};
    for (int s = 0; s < 4; ++s) {
        EXPECT_DOUBLE_EQ(layout.segments[s].x, starts[s]) << layout.segments[s].name;
        EXPECT_DOUBLE_EQ(layout.segments[s].width, widths[s]) << layout.segments[s].name;
        EXPECT_EQ(layout.segments[s].quanta, quanta[s]) << layout.segments[s].name;
    }
    EXPECT_EQ(layout.segments[1].label.text, "Prop: 8");
    // The sample point ends phase 1: 14 of 16 quanta, 87.5 %.
    EXPECT_DOUBLE_EQ(layout.samplePointX, 280);
    EXPECT_EQ(layout.samplePoint.text, "87.5 %");
    // SJW 1: a jump of 2 tq, past the sample point and before the bit's end.
    EXPECT_DOUBLE_EQ(layout.lengthenFrom, 280);
    EXPECT_DOUBLE_EQ(layout.lengthenTo, 320);
    EXPECT_DOUBLE_EQ(layout.shortenFrom, 280);
    EXPECT_DOUBLE_EQ(layout.shortenTo, 320);
    EXPECT_GT(layout.shortenTop, layout.lengthenTop);
    EXPECT_EQ(layout.propagation.text, "Prop: 1000 ns");
    EXPECT_EQ(layout.description,
              "Bit aus 16 tq: Sync 1, Prop 8, Phase 1 5, Phase 2 2; Abtastpunkt bei 87.5 % nach "
              "14 tq; SJW 2 tq: Phase 1 darf sich um bis zu 2 tq verlängern, Phase 2 um bis zu "
              "2 tq verkürzen; Prop reicht bis 70.0 m bei 150 ns je Knoten.");
    EXPECT_NE(layoutBit(bitOf(1, 7, 4, 1, 1, true), 16e6, 150, 320, 15, sevenPerCharacter)
                  .description.find(", dreifach abgetastet;"),
              std::string::npos);
}

// Whether two texts on the drawing overlap.
bool overlap(const BitText& a, const BitText& b)
{
    return a.y == b.y && a.x < b.x + b.width && b.x < a.x + a.width;
}

TEST(BitLayout, EveryBitFromFourToTwentyEightQuantaFitsThePane)
{
    // PRS, PHS1 and PHS2 as register values, 0 to 8; the pane is 315 wide.
    for (int prs = 0; prs <= 8; ++prs)
        for (int phs1 = 0; phs1 <= 8; ++phs1)
            for (int phs2 = 0; phs2 <= 8; ++phs2)
                for (int sjw = 0; sjw <= 3; ++sjw) {
                    SCOPED_TRACE(testing::Message() << "PRS " << prs << " PHS1 " << phs1
                                                    << " PHS2 " << phs2 << " SJW " << sjw);
                    const BitLayout layout = layoutBit(bitOf(0, prs, phs1, phs2, sjw, false), 16e6, 150, 315, 15, sevenPerCharacter);
                    ASSERT_LE(layout.segments.back().x + layout.segments.back().width, 315 + 1e-9);
                    ASSERT_GE(layout.lengthenFrom, 0);
                    ASSERT_LE(layout.lengthenTo, 315 + 1e-9);
                    ASSERT_GE(layout.shortenFrom, layout.samplePointX - 1e-9);
                    std::vector<BitText> texts{layout.samplePoint, layout.propagation};
                    for (const BitSegment& segment : layout.segments)
                        texts.push_back(segment.label);
                    for (std::size_t i = 0; i < texts.size(); ++i) {
                        ASSERT_GE(texts[i].x, 0) << texts[i].text;
                        ASSERT_LE(texts[i].x + texts[i].width, 315 + 1e-9) << texts[i].text;
                        ASSERT_LE(texts[i].y + 15, layout.height) << texts[i].text;
                        for (std::size_t j = i + 1; j < texts.size(); ++j)
                            ASSERT_FALSE(overlap(texts[i], texts[j]))
                                << texts[i].text << " / " << texts[j].text;
                    }
                    // The labels lie above the cells.
                    for (const BitSegment& segment : layout.segments)
                        ASSERT_LE(segment.label.y + 15, layout.cellsTop);
                }
}

} // namespace

namespace {

// Each node a row: the names in a column, the bars of one width after it,
// each its own bit with its sample point where its timing puts it, the
// spans of the boundaries it saw inside the bar, the margin after it; a
// node that reads a bit wrong marked.
TEST(ProofLayout, ARowANodeTheBarsInOneColumn)
{
    NodeProof good;
    good.marginNs = 250;
    good.marginTq = 2;
    good.sawBits = true;
    good.startEarliestNs = -1750;
    good.startLatestNs = -1000;
    good.endEarliestNs = 250;
    good.endLatestNs = 400;
    NodeProof bad = good;
    bad.ok = false;
    bad.startEarliestNs = -5000;  // beyond the bar: kept inside it
    const std::vector<ProofPictureNode> nodes = {{"gateway", 2000, 1500, 16, good}, {"n", 1000, 800, 10, bad}};
    const auto width = [](const std::string& text) { return 7.0 * text.size(); };
    const ProofLayout layout = layoutProof(nodes, 600, 16, width);
    ASSERT_EQ(layout.rows.size(), 2u);
    const ProofRowLayout &first = layout.rows[0], &second = layout.rows[1];
    EXPECT_EQ(first.barX, second.barX);
    EXPECT_GE(first.barX, width("gateway"));
    EXPECT_EQ(first.barWidth, second.barWidth);
    EXPECT_DOUBLE_EQ(first.samplePointX, first.barX + first.barWidth * 1500 / 2000);
    EXPECT_DOUBLE_EQ(second.samplePointX, second.barX + second.barWidth * 800 / 1000);
    EXPECT_DOUBLE_EQ(first.startFrom, first.barX);  // 1750 ns before a sample point at 1500: kept inside
    EXPECT_DOUBLE_EQ(first.startTo, first.samplePointX - first.barWidth * 1000 / 2000);
    EXPECT_DOUBLE_EQ(first.endTo, first.samplePointX + first.barWidth * 400 / 2000);
    EXPECT_DOUBLE_EQ(second.startFrom, second.barX);
    EXPECT_LT(first.endFrom, first.endTo);
    EXPECT_LE(first.endTo, first.barX + first.barWidth);
    EXPECT_GT(second.barY, first.barY + first.barHeight);
    EXPECT_GE(first.margin.x, first.barX + first.barWidth);
    EXPECT_LE(first.margin.x + first.margin.width, 600);
    EXPECT_FALSE(first.fails);
    EXPECT_TRUE(second.fails);
    EXPECT_GE(layout.height, second.barY + second.barHeight);
    // A tick at each boundary between two of a bit's quanta.
    ASSERT_EQ(first.quantumXs.size(), 15u);
    EXPECT_DOUBLE_EQ(first.quantumXs[0], first.barX + first.barWidth / 16);
    EXPECT_EQ(second.quantumXs.size(), 9u);
    // Over the rows the legend, within the width, then the axis of the
    // first node's bit from its start to its end.
    ASSERT_EQ(layout.legend.size(), 3u);
    for (const BitText& item : layout.legend) {
        EXPECT_LE(item.x + item.width, 600);
        EXPECT_LT(item.y, layout.axisY);
    }
    EXPECT_GT(layout.legend[2].y, layout.legend[0].y) << "the third item on a line of its own";
    ASSERT_EQ(layout.axis.size(), 2u);
    EXPECT_EQ(layout.axis[0].text, "0");
    EXPECT_EQ(layout.axis[1].text, "2000 ns = 16 tq");
    EXPECT_DOUBLE_EQ(layout.axis[1].x + layout.axis[1].width, first.barX + first.barWidth);
    EXPECT_EQ(layout.axisTicks, (std::vector<double>{first.barX, first.barX + first.barWidth}));
    EXPECT_LT(layout.axisY, first.barY);
    EXPECT_TRUE(layoutProof({}, 600, 16, width).rows.empty());

    // Where a margin does not fit beside a bar, it goes under it, inside
    // the width, and the next row below it.
    const ProofLayout narrow = layoutProof(nodes, 240, 16, width);
    ASSERT_EQ(narrow.rows.size(), 2u);
    for (const ProofRowLayout& row : narrow.rows) {
        EXPECT_LE(row.barX + row.barWidth, 240);
        EXPECT_EQ(row.margin.x, row.barX);
        EXPECT_GE(row.margin.y, row.barY + row.barHeight);
    }
    EXPECT_GE(narrow.rows[1].barY, narrow.rows[0].margin.y + 16);
    EXPECT_GE(narrow.height, narrow.rows[1].margin.y + 16);
}

} // namespace
