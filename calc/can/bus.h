#pragma once

#include "calc/can/search.h"
#include "calc/core/figure_rounding.h"
#include "calc/core/parse_number.h"

#include <optional>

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

// A sample point the network prescribes, in percent of the bit: a target
// (low and high the same) or a window, both ends included (equal ends: only
// that sample point lies inside).
struct SamplePointRule {
    double low;
    double high;
    bool isWindow = false;

    bool window() const { return isWindow; }
    // What the choice aims at: the target, or the window's centre.
    double target() const { return (low + high) / 2; }
};

// The lowest and highest sample point a rule may prescribe.
constexpr double kSamplePointMin = 50, kSamplePointMax = 100;

struct BusInputs {
    std::optional<double> lengthM;  // no length requirement when empty
    double nodeDelayNs = kDefaultNodeDelayNs;
    std::optional<double> clockAccuracyPercent;  // ± % over temperature and age; none: 0
    std::optional<SamplePointRule> samplePoint;  // none: CAN's nominal for the rate

    // Whether a length, an accuracy or a sample-point window narrows the
    // choice (a target only directs it).
    bool constrains() const { return asksTolerance() || (samplePoint && samplePoint->window()); }
    // Whether the rate error must fit the tolerance: where a length or an
    // accuracy is asked for, not for a window alone.
    bool asksTolerance() const { return lengthM || clockAccuracyPercent; }
};

enum class SamplePointFault { None, NotANumber, OutOfRange, Reversed };

// A prescribed sample point as typed, in the notation: a target ("87,5")
// or a window of two numbers apart by '-' or U+2013 ("80-85", "80–85"),
// each from kSamplePointMin to kSamplePointMax, the lower first. Empty
// text (or only white space) prescribes none.
SamplePointFault readSamplePointRule(const std::string& text, const Notation& notation,
                                     std::optional<SamplePointRule>& rule);

// Whether the row samples inside the window, both ends included, decided
// on the exact sample point; true where the rule is no window.
bool canInSamplePointWindow(const CanRow& row, const SamplePointRule& rule);

// The sample point the choice aims at: the prescribed target or window
// centre, else the one CAN recommends for the rate.
double targetSamplePoint(const BusInputs& bus, double can);

// Whether a bus input's value can be taken: a finite number, not below 0.
bool validBusValue(double value);

// The longest bus the timing's propagation segment covers with that node
// delay, in metres: (propagation - 2 t_node) / (2 * 5 ns/m). Negative
// where the segment does not even take two node delays.
double canBusReach(const CanTiming& timing, double fcpu, double nodeDelayNs);

// The same as shown: below 0 as 0.
double canMaxBusLength(const CanTiming& timing, double fcpu, double nodeDelayNs);

// The figures as they are shown (figure_rounding), from their exact
// values: the oscillator tolerance at the timing's SJW in percent, down to
// kToleranceDecimals (or as many as a table column shows); the reach, not
// below 0, down to kReachDecimals; the sample point to
// kSamplePointDecimals; and what the row's tolerance leaves beside the
// rate error against can (the row's own without one), down: the largest
// clock accuracy the setting takes.
double shownCanTolerance(const CanTiming& timing, int decimals = kToleranceDecimals);
double shownCanReach(const CanTiming& timing, double fcpu, double nodeDelayNs);
double shownSamplePoint(const CanTiming& timing);
double shownCanToleranceLeft(const CanRow& row, double fcpu, std::optional<double> can);

// The bus rules are decided exactly on the numbers as read: every double
// counts with its exact value, the rate is the exact quotient of the
// clock by the bit's clock periods, the tolerance the exact fraction of
// the CAN standard. A row exactly at a bound falls where the rule says.

// The sign of |rate error| + accuracy - the row's oscillator tolerance,
// in percent: above 0, a node so timed cannot talk to correctly clocked
// ones. The error is that of the row's rate against the wanted rate can
// (kbit/s); without one, the row's own error (0 for bytes read back).
int canErrorAgainstTolerance(const CanRow& row, double accuracyPercent, double fcpu,
                             std::optional<double> can);

// Whether the setting's reach is at least the length (compared before
// clipping at 0).
bool canReaches(const CanTiming& timing, double fcpu, double nodeDelayNs, double lengthM);

// Whether the row, with its own SJW and sampling mode, suits the bus:
// its registers hold it, its |rate error| plus the clock accuracy does not
// exceed its oscillator tolerance (where a length or an accuracy is asked
// for), it reaches the length typed and samples inside a prescribed window.
bool canSuitsBus(const CanRow& row, double fcpu, double can, const BusInputs& bus);

// The bus rules alone: |rate error| plus the accuracy within the row's
// tolerance (where the bus asks for it), the reach, the
// sample-point window; and the last two alone (a CAN FD node's
// tolerance is its pair's).
bool canSuitsBusAt(const CanRow& row, double fcpu, double can, const BusInputs& bus);
bool canReachesAndSamplesInWindow(const CanRow& row, double fcpu, const BusInputs& bus);

// Whether the |rate error| plus the clock accuracy (0 where none is typed)
// is within the row's tolerance, whatever the bus asks: a setting
// without it talks only to nodes of its own clock. What a record's
// suits_bus holds beside the bus's rules.
bool canWithinTolerance(const CanRow& row, double fcpu, double can, const BusInputs& bus);


