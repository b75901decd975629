#pragma once

#include "calc/can/controller.h"
#include "calc/can/timing.h"

#include <vector>

// One row of a CAN table: a timing the family lists, with the SJW and
// sampling mode it is listed with; the rate it gives (kbit/s), its
// deviation from the wanted rate and its sample point (percent); whether
// the family's registers hold it (only a listing beyond them lists one
// they do not).
struct CanRow {
    CanTiming timing;
    double rate;
    double error;
    double samplePoint;
    bool encodable = true;
    // For the bus the table was made for (canTable): whether it suits the
    // bus with its own SJW (its registers hold it and the bus's rules,
    // canSuitsBusAt, pass), the longest bus the setting covers, in metres
    // (not below 0), and the same as shown (shownCanReach).
    bool suitsBus = true;
    double maxBusLength = 0;
    double shownMaxBusLength = 0;
    // A data phase's row: the delay compensation it is listed with.
    CanTdc tdc = {};
};

// Whether a bit of that many quanta, each periods clock periods long, is
// listed for the wanted rate (kbit/s): its length within one quantum of the
// ideal bit time, strictly, and its rate close enough (closeEnough).
bool canBitListed(double fcpu, long periods, double can, int quanta);

// Every timing the family lists (its listing, else what its registers
// hold) whose bit passes the listing rules (canBitListed), each once: by
// divider, then TSEG1 (propagation, then phase 1, where fields hold them
// apart), then phase 2. Each row takes familyRowSjw and three samples as
// familyRowThreeSamples gives them. Rows beyond the registers' ranges are
// listed only where a listing asks for them (encodable false); a row that
// breaks another of the family's rules is not listed. The own
// controller's: BRP, PRS, PHS1, then PHS2 up to PHS1.
std::vector<CanRow> searchCan(const CanFamily& family, double fcpu, double can);

// The same for a phase of a CAN FD family (searchCan: the arbitration
// phase): the data phase's rows are what its fields hold, each with the
// data phase's SJW (familyRowSjw), sampled once, its TSEG1 split leaving
// no propagation where one field holds it.
std::vector<CanRow> searchCanPhase(const CanFamily& family, CanPhase phase, double fcpu, double can);
