#pragma once

#include "app/text/bit_layout.h"
#include "calc/proof/model.h"

#include <string>
#include <vector>

// Where the parts of a plan's proof go in its drawing: a row a node, its
// name, a bar of its bit with its sample point, the spans of the bit
// boundaries it saw (the bit's start before the sample point, its end
// after it), and its margin written beside the bar; a node that reads a
// bit wrong is marked to be drawn in the theme's warning colour. Plain
// figures, so that the drawing is tested without drawing it.

struct ProofRowLayout {
    BitText name;
    double barX, barY, barWidth, barHeight;
    double samplePointX;
    double startFrom, startTo;  // the span of the bit's start as it arrived
    double endFrom, endTo;      // the span of its end
    BitText margin;
    bool fails;
};

struct ProofLayout {
    double width = 0, height = 0;
    std::vector<ProofRowLayout> rows;
};

// One node of the drawing: its name, its bit and sample point in ns from
// the bit's start, and its proof.
struct ProofPictureNode {
    std::string name;
    double bitNs;
    double samplePointNs;
    NodeProof proof;
};

// The drawing at that width, with text lines of lineHeight: the names in a
// column as wide as the widest, the bars in the same width, each its own
// bit from start to end, the margins after them.
ProofLayout layoutProof(const std::vector<ProofPictureNode>& nodes, double width, double lineHeight,
                        const TextWidth& textWidth);
