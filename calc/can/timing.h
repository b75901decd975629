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

// A CAN FD setting's oscillator tolerance: the smallest of the five
// conditions of ISO 11898-1:2015, in time, N the arbitration (nominal) and
// D the data phase, both of one clock:
//   1. SJW_N / (2 * 10 * T_bitN)
//   2. min(PS1_N, PS2_N) / (2 * (13 * T_bitN - PS2_N))
//   3. SJW_D / (2 * 10 * T_bitD)
//   4. min(PS1_N, PS2_N) / (2 * ((6 * T_bitD - PS2_D) + 7 * T_bitN))
//   5. (SJW_D - max(0, tq_N - tq_D)) / (2 * ((2 * T_bitN - PS2_N) + PS2_D + 4 * T_bitD))
// in percent, with the condition that binds (the first of equal ones).
struct CanFdTolerance {
    double percent;
    int condition;  // 1 to 5
};
CanFdTolerance canFdTolerance(const CanTiming& nominal, const CanTiming& data);
