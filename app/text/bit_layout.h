#pragma once

#include "calc/can/search.h"

#include <functional>
#include <string>
#include <vector>

// Where the parts of a CAN bit go in its drawing: one cell per time
// quantum, grouped into Sync, Prop, Phase 1 and Phase 2 with their labels;
// the sample point, at the end of phase 1; the SJW as the range by which
// phase 1 may lengthen (after the sample point) and phase 2 shorten (before
// the bit's end); the bus length the propagation segment covers. Plain
// figures, so that the drawing is tested without drawing it.

struct BitText {
    std::string text;
    double x, y;  // top left
    double width;
};

struct BitSegment {
    const char* name;  // "Sync", "Prop", "Phase 1", "Phase 2", untranslated
    int quanta;
    double x, width;  // of its cells
    BitText label;
};

struct BitLayout {
    double width = 0, height = 0;  // the whole drawing
    double cellsTop = 0, cellHeight = 0, cellWidth = 0;
    int quanta = 0;
    std::vector<BitSegment> segments;  // in bit order
    double samplePointX = 0;           // the end of phase 1
    BitText samplePoint;               // its percentage, under the cells
    // The jump as two bars under the cells, the lengthening one above the
    // shortening one: they may cover the same quanta.
    double lengthenTop = 0, shortenTop = 0, jumpHeight = 0;
    double lengthenFrom = 0, lengthenTo = 0;  // phase 1 lengthened by the jump
    double shortenFrom = 0, shortenTo = 0;    // phase 2 shortened by the jump
    BitText propagation;                      // the segment's time, "Prop: 1000 ns"
    std::string description;                  // the same in words
    BitText title;                            // of a phase of an FD setting; none for a classic bit
};

// How wide a text is drawn, in the drawing's units.
using TextWidth = std::function<double(const std::string& text)>;

// The layout of the timing's bit in a drawing of the given width, with
// text lines of lineHeight. Labels go on as many lines above the cells as
// keep them from overlapping, and stay inside the width. Texts are
// translated and in the locale's notation.
BitLayout layoutBit(const CanTiming& timing, double fcpu, double nodeDelayNs, double width, double lineHeight,
                    const TextWidth& textWidth);

// An FD setting's bits, one under the other at the whole width, each laid
// out as layoutBit does it and titled "Arbitration" and "Daten" left of its
// sample point's figure (on a line above the bit where the figure leaves
// no room), the data phase's without the propagation time (it has no
// length rule), each description after its title. The drawing's height
// is the last one's.
std::vector<BitLayout> layoutFdBits(const CanTiming& arbitration, const CanTiming& data, double fcpu,
                                    double nodeDelayNs, double width, double lineHeight,
                                    const TextWidth& textWidth);
