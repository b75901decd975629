#include "proof_layout.h"

#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
#include "calc/proof/text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGap = 6;
constexpr double kRowGap = 4;
constexpr double kTick = 4;  // the axis's ticks below its line

} // namespace

ProofLayout layoutProof(const std::vector<ProofPictureNode>& nodes, double width, double lineHeight,
                        const TextWidth& textWidth)
{
    ProofLayout layout;
    layout.width = width;
    if (nodes.empty())
        return layout;
    double nameWidth = 0, marginWidth = 0;
    std::vector<std::string> margins;
    for (const ProofPictureNode& node : nodes) {
        nameWidth = std::max(nameWidth, textWidth(node.name));
        margins.push_back(nodeProofText(node.proof));
        marginWidth = std::max(marginWidth, textWidth(margins.back()));
    }
    // The bars take what the texts leave, at least a fifth of the width;
    // where the margins do not fit beside such bars, the bars take the
    // width and each margin a line under its bar.
    const double barX = nameWidth + kGap;
    const bool marginsBeside = width - barX - kGap - marginWidth >= width / 5;
    const double barWidth = marginsBeside ? width - barX - kGap - marginWidth : std::max(width / 5, width - barX);
    // The legend first, an item after the other, a new line where one
    // would leave the width.
    double x = 0, y = 0;
    for (const char* item : {N_("Striche: die Zeitquanten des Bits"), N_("Linie: der Abtastpunkt"),
                             N_("Flächen: wo Anfang und Ende der gelesenen Bits ankamen")}) {
        const std::string text = translated(item);
        const double wide = textWidth(text);
        if (x > 0 && x + wide > width) {
            x = 0;
            y += lineHeight;
        }
        layout.legend.push_back({text, x, y, wide});
        x += wide + 2 * kGap;
    }
    y += lineHeight + kRowGap;
    // The time axis of the first node's bit, the rows sharing the rate:
    // its start and its end in ns and quanta over the bars.
    const ProofPictureNode& first = nodes.front();
    const std::string end = formatMessage("%s ns = %d tq", shortDecimal(std::round(first.bitNs)).c_str(),
                                          first.quanta);
    layout.axis = {{"0", barX, y, textWidth("0")},
                   {end, std::max(barX, barX + barWidth - textWidth(end)), y, textWidth(end)}};
    layout.axisY = y + lineHeight + kTick;
    layout.axisTicks = {barX, barX + barWidth};
    y = layout.axisY + kRowGap;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const ProofPictureNode& node = nodes[n];
        const double scale = node.bitNs > 0 ? barWidth / node.bitNs : 0;
        const double sp = barX + node.samplePointNs * scale;
        const auto at = [&](double offsetNs) { return std::clamp(sp + offsetNs * scale, barX, barX + barWidth); };
        const NodeProof& proof = node.proof;
        ProofRowLayout row{{node.name, 0, y, textWidth(node.name)},
                           barX,
                           y + 2,
                           barWidth,
                           lineHeight - 4,
                           sp,
                           proof.sawBits ? at(proof.startEarliestNs) : sp,
                           proof.sawBits ? at(proof.startLatestNs) : sp,
                           proof.sawBits ? at(proof.endEarliestNs) : sp,
                           proof.sawBits ? at(proof.endLatestNs) : sp,
                           {margins[n], marginsBeside ? barX + barWidth + kGap : barX,
                            marginsBeside ? y : y + lineHeight, textWidth(margins[n])},
                           !proof.ok,
                           {}};
        for (int q = 1; q < node.quanta; ++q)
            row.quantumXs.push_back(barX + barWidth * q / node.quanta);
        layout.rows.push_back(row);
        y += (marginsBeside ? lineHeight : 2 * lineHeight) + kRowGap;
    }
    layout.height = y - kRowGap;
    return layout;
}
