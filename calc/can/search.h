#pragma once

#include <vector>

// One CAN bit-timing setting: register values BRP, PRS, PHS1 and PHS2, the
// bit rate they give (kbit/s), its deviation from the wanted rate (percent)
// and its sample point (percent of the bit time).
struct CanCandidate {
    int brp;
    int prs;
    int phs1;
    int phs2;
    double baud;
    double error;
    double samplePoint;
    // For the bus the table was made for (canTable): the longest bus the
    // setting covers, in metres (not below 0), the same as shown
    // (shownCanReach), and whether it suits the bus.
    double maxBusLength = 0;
    double shownMaxBusLength = 0;
    bool suitsBus = true;
};

constexpr int kCanBrpCount = 64;
constexpr int kCanSegmentMax = 8;

// Whether a bit of that many quanta, each periods clock periods long, is
// listed for the wanted rate (kbit/s): its length within one quantum of the
// ideal bit time, strictly, and its rate close enough (closeEnough).
bool canBitListed(double fcpu, long periods, double can, int quanta);

// The own controller's table as register values: every combination whose
// bit time lies within one time quantum of the ideal and whose rate is
// close to the wanted one, in loop order: BRP, PRS, PHS1, then PHS2 (1 up
// to PHS1); the one search over its description (searchFamily).
std::vector<CanCandidate> searchCan(double fcpu, double can);
