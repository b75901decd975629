#pragma once

#include "calc/can_search.h"

#include <optional>
#include <string>
#include <vector>

// The bus a CAN setting runs on: its length, the nodes' loop delay and the
// accuracy of their clocks. A bit's propagation segment must take the
// signal's round trip, 2 (L * 5 ns/m + t_node), where t_node is one node's
// loop delay (its transceiver's TXD-to-RXD delay plus its controller's
// input and output delays); the clocks may drift apart by their accuracy
// on top of the rate error, and the timing's oscillator tolerance must
// take both.

// The signal's delay along the cable.
constexpr double kCableDelayNsPerMetre = 5;

// The node delay the window and varnolt-calc start with: a typical
// high-speed transceiver's loop delay.
constexpr double kDefaultNodeDelayNs = 150;

struct BusInputs {
    std::optional<double> lengthM;  // no length requirement when empty
    double nodeDelayNs = kDefaultNodeDelayNs;
    std::optional<double> clockAccuracyPercent;  // ± % over temperature and age; none: 0

    // Whether a length or an accuracy narrows the choice.
    bool constrains() const { return lengthM || clockAccuracyPercent; }
};

// Whether a bus input's value can be taken: a finite number, not below 0.
bool validBusValue(double value);

// The longest bus the setting's propagation segment, (PRS + 1) quanta of
// (BRP + 1) / fclk, covers with that node delay, in metres:
// ((PRS + 1) tq - 2 t_node) / (2 * 5 ns/m). Negative where the segment does
// not even take two node delays.
double canBusReach(const CanCandidate& row, double fcpu, double nodeDelayNs);

// The same as shown: below 0 as 0.
double canMaxBusLength(const CanCandidate& row, double fcpu, double nodeDelayNs);

// Whether the setting, with its own SJW and sampling mode, suits the bus:
// it has register bytes, its |rate error| plus the clock accuracy does not
// exceed its oscillator tolerance, and its reach is at least the length
// typed (compared before clipping at 0).
bool canSuitsBus(const CanCandidate& row, double fcpu, double can, const BusInputs& bus);

// Why no row of a table suits the bus, with the best that exists, for the
// line under the register displays: "Keine Einstellung für 120 m:
// höchstens 70 m bei 500 kbit/s" (the longest reach among the rows that
// suit the accuracy) or "Keine Einstellung für ±1,5 % Taktgenauigkeit:
// höchstens ±1,25 %" (the largest tolerance less |rate error| among the
// rows with register bytes; "kein Ratenfehler passt in seine Toleranz"
// where that is not above 0). In the locale's notation.
std::string canNoBusSettingText(const std::vector<CanCandidate>& rows, double fcpu, double can,
                                const BusInputs& bus);

// "bis 70 m bei 150 ns je Knoten": the reach, for the timing lines.
std::string canBusLengthText(const CanCandidate& row, double fcpu, double nodeDelayNs);
