#include "bit_layout.h"

#include "calc/can/bus.h"
#include "calc/can/text.h"
#include "calc/can/timing.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"

#include <algorithm>

namespace {

constexpr double kGap = 4;          // between labels on a line, and between rows
constexpr double kCellHeight = 18;  // a quantum's cell
constexpr double kJumpHeight = 5;   // the SJW bars under the cells

// A label of that width centred on centre, kept inside the drawing.
double placed(double centre, double width, double drawingWidth)
{
    return std::clamp(centre - width / 2, 0.0, std::max(0.0, drawingWidth - width));
}

} // namespace

BitLayout layoutBit(const CanCandidate& row, int sjw, bool threeSamples, double fcpu,
                    double nodeDelayNs, double width, double lineHeight,
                    const TextWidth& textWidth)
{
    BitLayout layout;
    layout.width = width;
    layout.quanta = canBitQuanta(row.prs, row.phs1, row.phs2);
    layout.cellWidth = width / layout.quanta;
    layout.cellHeight = kCellHeight;

    const struct {
        const char* name;
        int quanta;
    } parts[] = {{N_("Sync"), 1},
                 {N_("Prop"), row.prs + 1},
                 {N_("Phase 1"), row.phs1 + 1},
                 {N_("Phase 2"), row.phs2 + 1}};
    // Labels on the first line where they do not overlap the line's last.
    std::vector<double> lineEnds;
    int quantum = 0;
    for (const auto& part : parts) {
        BitSegment segment{part.name, part.quanta, quantum * layout.cellWidth,
                           part.quanta * layout.cellWidth, {}};
        const std::string text = std::string(translated(part.name)) + ": " + std::to_string(part.quanta);
        const double textWide = textWidth(text);
        const double x = placed(segment.x + segment.width / 2, textWide, width);
        std::size_t line = 0;
        while (line < lineEnds.size() && lineEnds[line] + kGap > x)
            ++line;
        if (line == lineEnds.size())
            lineEnds.push_back(0);
        lineEnds[line] = x + textWide;
        segment.label = {text, x, line * lineHeight, textWide};
        layout.segments.push_back(segment);
        quantum += part.quanta;
    }
    layout.cellsTop = lineEnds.size() * lineHeight + kGap;

    // The sample point ends phase 1; the jump lengthens phase 1 past it and
    // shortens phase 2 before the bit's end, each by SJW + 1 quanta, within
    // the bit.
    const double jump = (sjw + 1) * layout.cellWidth;
    layout.samplePointX = layout.segments[3].x;
    layout.lengthenTop = layout.cellsTop + kCellHeight + kGap;
    layout.shortenTop = layout.lengthenTop + kJumpHeight + 1;
    layout.jumpHeight = kJumpHeight;
    layout.lengthenFrom = layout.samplePointX;
    layout.lengthenTo = std::min(width, layout.samplePointX + jump);
    layout.shortenFrom = std::max(layout.samplePointX, width - jump);
    layout.shortenTo = width;

    const double textTop = layout.shortenTop + kJumpHeight + kGap;
    const std::string point =
        fixedDecimalsFor(TextFor::Message, shownSamplePoint(row), kSamplePointDecimals) + " %";
    const double pointWide = textWidth(point);
    layout.samplePoint = {point, placed(layout.samplePointX, pointWide, width), textTop, pointWide};
    // What the lines beside the drawing do not say: the time the
    // propagation segment gives the signal's round trip.
    const std::string propagation = formatMessage(
        "Prop: %s ns", shortDecimal(canPropagationNs(row.brp, row.prs, fcpu)).c_str());
    layout.propagation = {propagation, 0, textTop + lineHeight, textWidth(propagation)};
    layout.height = textTop + 2 * lineHeight;

    layout.description = formatMessage(
        "Bit aus %d tq: Sync 1, Prop %d, Phase 1 %d, Phase 2 %d; Abtastpunkt bei %s %% "
        "nach %d tq%s; SJW %d tq: Phase 1 darf sich um bis zu %d tq verlängern, Phase 2 um bis "
        "zu %d tq verkürzen; Prop reicht %s.",
        layout.quanta, row.prs + 1, row.phs1 + 1, row.phs2 + 1,
        fixedDecimalsFor(TextFor::Message, shownSamplePoint(row), kSamplePointDecimals).c_str(),
        canSamplePointQuanta(row.prs, row.phs1), threeSamples ? translated(", dreifach abgetastet") : "", sjw + 1,
        sjw + 1, sjw + 1, canReachText(row, fcpu, nodeDelayNs).c_str());
    return layout;
}
