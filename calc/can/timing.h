#pragma once

// A CAN bit timing and what follows from it: where in the bit it samples,
// its rate and how much clock deviation it tolerates. Every controller's
// timing is one of these, in lengths of time quanta; what a family's
// registers hold is its encoding (controller.h).

// The highest bit rate CAN allows, kbit/s.
constexpr int kCanMaxKbit = 1000;

// CAN's usual bit rates, kbit/s, highest first.
constexpr int kCanUsualKbit[] = {1000, 800, 500, 250, 125, 100, 50, 20, 10};

// The quanta from a bit's start to its sample point, the end of phase
// segment 1: sync (1 tq) + propagation + phase 1.
constexpr int canSamplePointQuanta(int prop, int phase1)
{
    return 1 + prop + phase1;
}

// A bit timing: the quantum in clock periods, the segments and the
// resynchronisation jump in quanta, and whether the bit is sampled three
// times. The bit is sync (1 tq) + propagation + phase 1 + phase 2.
struct CanTiming {
    int quantumPeriods;
    int prop;
    int phase1;
    int phase2;
    int sjw;
    bool threeSamples;

    // Propagation and phase 1 together, what one field holds in some
    // families.
    constexpr int tseg1() const { return prop + phase1; }
    constexpr int bitQuanta() const { return 1 + tseg1() + phase2; }
    constexpr int samplePointQuanta() const { return canSamplePointQuanta(prop, phase1); }
    // The bit in clock periods.
    constexpr long bitPeriods() const { return long(quantumPeriods) * bitQuanta(); }
    // The same timing with another jump.
    constexpr CanTiming withSjw(int jump) const
    {
        return {quantumPeriods, prop, phase1, phase2, jump, threeSamples};
    }
    bool operator==(const CanTiming& other) const;
};

// Each formula once, its exact form beside it in exact_timing.h for the
// rules that decide bounds.

// The rate in kbit/s of a bit of that many clock periods: fclk / (1000
// periods), one division by the exact product, so that bits of the same
// product have the same rate.
constexpr double canRateKbit(double fcpu, long bitPeriods)
{
    return fcpu / (1000.0 * bitPeriods);
}

double canRateKbit(const CanTiming& timing, double fcpu);

// The quantum in ns.
double canQuantumNs(const CanTiming& timing, double fcpu);

// The propagation segment in ns.
double canPropagationNs(const CanTiming& timing, double fcpu);

// The sample point in percent of the bit time: 100 * sample point quanta /
// bit quanta.
double canSamplePoint(const CanTiming& timing);

// The oscillator tolerance df as a fraction (0.0031 for 0.31 %): the smaller
// of the two clock-tolerance conditions of the CAN standard,
// SJW / (20 n) and min(phase 1, phase 2) / (2 (13 n - phase 2)).
double canOscillatorTolerance(const CanTiming& timing);

// The same in percent (0.31 for 0.31 %), as every figure shows it.
double canTolerancePercent(const CanTiming& timing);
