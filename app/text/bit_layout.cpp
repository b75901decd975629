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

BitLayout layoutBit(const CanTiming& timing, double fcpu, double nodeDelayNs, double width, double lineHeight,
                    const TextWidth& textWidth)
{
    BitLayout layout;
    layout.width = width;
    layout.quanta = timing.bitQuanta();
    layout.cellWidth = width / layout.quanta;
    layout.cellHeight = kCellHeight;

    const struct {
        const char* name;
        int quanta;
    } parts[] = {{N_("Sync"), 1},
                 {N_("Prop"), timing.prop},
                 {N_("Phase 1"), timing.phase1},
                 {N_("Phase 2"), timing.phase2}};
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
    // shortens phase 2 before the bit's end, each by SJW quanta, within the
    // bit.
    const double jump = timing.sjw * layout.cellWidth;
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
        fixedDecimalsFor(TextFor::Message, shownSamplePoint(timing), kSamplePointDecimals) + " %";
    const double pointWide = textWidth(point);
    layout.samplePoint = {point, placed(layout.samplePointX, pointWide, width), textTop, pointWide};
    // What the lines beside the drawing do not say: the time the
    // propagation segment gives the signal's round trip.
    const std::string propagation = formatMessage(
        "Prop: %s ns", shortDecimal(canPropagationNs(timing, fcpu)).c_str());
    layout.propagation = {propagation, 0, textTop + lineHeight, textWidth(propagation)};
    layout.height = textTop + 2 * lineHeight;

    layout.description = formatMessage(
        "Bit aus %d tq: Sync 1, Prop %d, Phase 1 %d, Phase 2 %d; Abtastpunkt bei %s %% "
        "nach %d tq%s; SJW %d tq: Phase 1 darf sich um bis zu %d tq verlängern, Phase 2 um bis "
        "zu %d tq verkürzen; Prop reicht %s.",
        layout.quanta, timing.prop, timing.phase1, timing.phase2,
        fixedDecimalsFor(TextFor::Message, shownSamplePoint(timing), kSamplePointDecimals).c_str(),
        timing.samplePointQuanta(), timing.threeSamples ? translated(", dreifach abgetastet") : "", timing.sjw,
        timing.sjw, timing.sjw, canReachText(timing, fcpu, nodeDelayNs).c_str());
    return layout;
}

std::vector<BitLayout> layoutFdBits(const CanTiming& arbitration, const CanTiming& data, double fcpu,
                                    double nodeDelayNs, double width, double lineHeight,
                                    const TextWidth& textWidth)
{
    std::vector<BitLayout> layouts;
    double top = 0;
    for (const auto& [timing, name] : {std::pair{&arbitration, N_("Arbitration")}, std::pair{&data, N_("Daten")}}) {
        BitLayout layout = layoutBit(*timing, fcpu, nodeDelayNs, width, lineHeight, textWidth);
        const std::string title = translated(name);
        const double titleWide = textWidth(title);
        // The title left of the sample point's figure where it fits there,
        // else on a line above the bit.
        const double above = titleWide + kGap <= layout.samplePoint.x ? 0 : lineHeight;
        for (BitSegment& segment : layout.segments)
            segment.label.y += top + above;
        for (BitText* text : {&layout.samplePoint, &layout.propagation})
            text->y += top + above;
        for (double* y : {&layout.cellsTop, &layout.lengthenTop, &layout.shortenTop})
            *y += top + above;
        layout.title = {title, 0, above > 0 ? top : layout.samplePoint.y, titleWide};
        layout.height += top + above;
        // The data phase has no length rule: no propagation time under it.
        if (timing == &data) {
            layout.propagation = {};
            layout.height -= lineHeight;
        }
        layout.description = title + ": " + layout.description;
        top = layout.height + kGap;
        layouts.push_back(std::move(layout));
    }
    return layouts;
}
