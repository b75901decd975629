#pragma once

#include "calc/can/bus.h"
#include "calc/can/controller.h"
#include "calc/can/search.h"

#include <cstddef>
#include <optional>
#include <vector>

// A CAN FD node: its arbitration phase timed as a classic node is, its
// data phase at a rate at least as high, the transmitter's delay
// compensation in the data phase, and one tolerance for both phases.

// The sample point CiA's generic CAN FD settings take in both phases, in
// percent, where none is prescribed.
constexpr double kCanFdSamplePoint = 80;

// The compensation the Linux kernel's can_calc_tdco gives a data timing:
// on where the family compensates and the data prescaler is 1 or 2 (as
// ISO 11898-1 asks), at the data sample point in clock periods, (1 +
// propagation + phase 1) * quantum, clamped to the family's largest
// offset; off otherwise.
CanTdc canDataTdc(const CanFamily& family, const CanTiming& data);

// The node delay as the controller measures it: whole clock periods,
// rounded up.
long canLoopDelayPeriods(double fcpu, double nodeDelayNs);

// Why the node delay (its transceiver's loop delay) leaves a data timing
// unusable: without compensation, the delay reaches the sample point (the
// transmitter would read its own bit late); with it, what the controller
// measures does not fit its field (the delay plus the offset, or the delay
// alone, by FamilyTdc), or the secondary sample point lies not past the
// delay.
enum class DataDelayFault { None, SamplesBeforeLoopDelay, MeasuredBeyondField, SecondaryNotPastDelay };
DataDelayFault canDataDelayFault(const CanFamily& family, const CanTiming& data, const CanTdc& tdc, double fcpu,
                                 double nodeDelayNs);

// The bit asymmetry of an FD network's data phase: how much later than a
// recessive-to-dominant edge a dominant-to-recessive edge arrives, so that
// a recessive bit after a dominant one comes out that much short, at a
// remote receiver and at a transmitter's own RXD, in ns.
struct CanAsymmetry {
    double receiverNs = 0;
    double transmitterNs = 0;
};

// ISO 11898-2:2016's limits as transceiver datasheets quote them: at 2
// Mbit/s (a 500 ns bit) a receiver sees a recessive bit up to 130 ns short
// (the bus bit 435 ns, its own symmetry -65 ns), a transmitter its own up
// to 100 ns (its loop 400 ns); at 5 Mbit/s (200 ns) 90 ns and 80 ns.
// Linear in the bit time between the two rates, held at the nearer end
// outside them. A receiver's figure given (--asymmetry) sets it, the
// transmitter's then scaled by the same ratio.
CanAsymmetry canAsymmetry(double dataRateKbit, std::optional<double> receiverNs = std::nullopt);

// Why the asymmetry leaves a data timing unusable in a network at the
// clock accuracy: a receiver's sample point in time not later than its
// asymmetry plus the drift two nodes build up over the data phase's
// longest stretch without a resynchronising edge (2 * accuracy * 10 data
// bits); with compensation, an offset not longer than the transmitter's
// own asymmetry; without it, the transmitter's sample point not later than
// its loop delay plus its asymmetry.
enum class AsymmetryFault { None, ReceiverSamplesTooEarly, OffsetWithinAsymmetry, TransmitterSamplesTooEarly };
AsymmetryFault canDataAsymmetryFault(const CanTiming& data, const CanTdc& tdc, double fcpu, double nodeDelayNs,
                                     const CanAsymmetry& asymmetry, double accuracyPercent);

// What an FD node is asked for beside the bus: the data rate (kbit/s) and
// the data phase's sample point (none: kCanFdSamplePoint).
struct CanFdInputs {
    double dataRate;
    std::optional<SamplePointRule> dataSamplePoint;
};

// An FD family's tables: both phases' rows in error order, ties in search
// order. An arbitration row suits the bus where it reaches the length and
// samples inside a prescribed window; a data row, each with its
// compensation (canDataTdc), where the node delay leaves it usable and it
// samples inside the data window. The tolerance is the pair's
// (canFdTolerance). The chosen pair (chooseCanFd), -1 where none is.
struct CanFdTable {
    std::vector<CanRow> arbitration;
    std::vector<CanRow> data;
    std::ptrdiff_t arbitrationChosen = -1;
    std::ptrdiff_t dataChosen = -1;
};
CanFdTable canFdTable(const CanFamily& family, double fcpu, double can, const BusInputs& bus,
                      const CanFdInputs& fd);

// The setting two rows make: their timings and the data row's
// compensation.
CanFdTiming canFdTimingOf(const CanRow& arbitration, const CanRow& data);

// The sign of the larger |rate error| of the two phases plus the clock
// accuracy against the pair's tolerance, exactly: above 0, the node cannot
// talk to correctly clocked ones.
int canFdErrorAgainstTolerance(const CanRow& arbitration, const CanRow& data, double fcpu, double can,
                               double dataRate, double accuracyPercent);

// The pair a firmware developer takes, of the usable rows (canRowUsable,
// suiting the bus as canFdTable says), one rule after the other deciding:
// in each phase the smallest |error|, then the sample point nearest the
// target (the lower of two equally near); the same quantum in both phases
// where a pair has it, else the smallest data prescaler; the compensation
// on; the largest tolerance (canFdTolerance); the longest arbitration
// propagation segment in clock periods, then the data phase's; the most
// quanta, arbitration then data; the first. Where the bus asks for a
// tolerance, a pair whose errors and accuracy exceed it is not taken.
struct CanFdChoice {
    std::ptrdiff_t arbitration = -1;
    std::ptrdiff_t data = -1;
};
CanFdChoice chooseCanFd(const std::vector<CanRow>& arbitration, const std::vector<CanRow>& data, double fcpu,
                        double can, const BusInputs& bus, const CanFdInputs& fd);

// The data phase's target sample point: the prescribed target or window
// centre, else kCanFdSamplePoint; and the arbitration phase's likewise.
double fdDataSamplePoint(const CanFdInputs& fd);
double fdArbitrationSamplePoint(const BusInputs& bus);
