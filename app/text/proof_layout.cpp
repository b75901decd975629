#include "proof_layout.h"

#include "calc/proof/text.h"

#include <algorithm>

namespace {

constexpr double kGap = 6;
constexpr double kRowGap = 4;

} // namespace

ProofLayout layoutProof(const std::vector<ProofPictureNode>& nodes, double width, double lineHeight,
                        const TextWidth& textWidth)
{
    ProofLayout layout;
    layout.width = width;
    double nameWidth = 0, marginWidth = 0;
    std::vector<std::string> margins;
    for (const ProofPictureNode& node : nodes) {
        nameWidth = std::max(nameWidth, textWidth(node.name));
        margins.push_back(nodeProofText(node.proof));
        marginWidth = std::max(marginWidth, textWidth(margins.back()));
    }
    // The bars take what the texts leave, at least a fifth of the width.
    const double barX = nameWidth + kGap;
    const double barWidth = std::max(width / 5, width - barX - kGap - marginWidth);
    double y = 0;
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
                           {margins[n], barX + barWidth + kGap, y, textWidth(margins[n])},
                           !proof.ok};
        layout.rows.push_back(row);
        y += lineHeight + kRowGap;
    }
    layout.height = nodes.empty() ? 0 : y - kRowGap;
    return layout;
}
