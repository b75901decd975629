#pragma once

#include "app/text/bit_layout.h"
#include "calc/proof/model.h"

#include <string>
#include <vector>

// Where the parts of a plan's proof go in its drawing: a row a node, its
// name, a bar of its bit with a tick at each of its quanta and its sample
// point, the spans of the bit boundaries it saw (the bit's start before
// the sample point, its end after it), and its margin written beside the
// bar; a node that reads a bit wrong is marked to be drawn in the theme's
// warning colour. Above the rows a legend of what each mark is and a time
// axis of the first node's bit (its start and its end in ns and quanta).
// Plain figures, so that the drawing is tested without drawing it.

struct ProofRowLayout {
    BitText name;
    double barX, barY, barWidth, barHeight;
    double samplePointX;
    double startFrom, startTo;  // the span of the bit's start as it arrived
    double endFrom, endTo;      // the span of its end
    BitText margin;
    bool fails;
    std::vector<double> quantumXs;  // the boundaries of its quanta, inside the bar
};

struct ProofLayout {
    double width = 0, height = 0;
    std::vector<ProofRowLayout> rows;
    double axisY = 0;               // the axis line, over the rows
    std::vector<double> axisTicks;  // its ticks' x
    std::vector<BitText> axis;      // their labels: "0" and "2000 ns = 16 tq"
    std::vector<BitText> legend;    // what the marks are, lines within the width
};

// One node of the drawing: its name, its bit and sample point in ns from
// the bit's start, and its proof.
struct ProofPictureNode {
    std::string name;
    double bitNs;
    double samplePointNs;
    int quanta;
    NodeProof proof;
};

// The drawing at that width, with text lines of lineHeight: the names in a
// column as wide as the widest, the bars in the same width, each its own
// bit from start to end, the margins after them (where they do not fit
// beside bars of a fifth of the width, each on a line under its bar); over
// them the legend,
// its items on as many lines as keep them inside the width, and the axis.
ProofLayout layoutProof(const std::vector<ProofPictureNode>& nodes, double width, double lineHeight,
                        const TextWidth& textWidth);
