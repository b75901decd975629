#pragma once

// Where in the bit a CAN setting samples and how much clock deviation it
// tolerates. The values are the register values the search lists; the
// segment lengths in time quanta are one more: sync 1, propagation PRS + 1,
// phase 1 PHS1 + 1, phase 2 PHS2 + 1, resynchronisation jump SJW + 1.

// The highest bit rate CAN allows, kbit/s.
constexpr int kCanMaxKbit = 1000;

// CAN's usual bit rates, kbit/s, highest first.
constexpr int kCanUsualKbit[] = {1000, 800, 500, 250, 125, 100, 50, 20, 10};

// Each formula once, over the register values (every family's timing in
// the own rows' terms: familyFigures), its exact form beside it in
// exact_timing.h for the rules that decide bounds.

// The bit time n in time quanta: 4 + PRS + PHS1 + PHS2.
constexpr int canBitQuanta(int prs, int phs1, int phs2)
{
    return 4 + prs + phs1 + phs2;
}

// The quanta from the bit's start to its sample point, the end of phase
// segment 1: 3 + PRS + PHS1.
constexpr int canSamplePointQuanta(int prs, int phs1)
{
    return 3 + prs + phs1;
}

// The bit in clock periods: (BRP + 1) n.
constexpr long canBitPeriods(int brp, int prs, int phs1, int phs2)
{
    return long(brp + 1) * canBitQuanta(prs, phs1, phs2);
}

// The rate in kbit/s of a bit of that many clock periods: fclk / (1000
// periods), one division by the exact product, so that bits of the same
// product have the same rate.
constexpr double canRateKbit(double fcpu, long bitPeriods)
{
    return fcpu / (1000.0 * bitPeriods);
}

// The quantum in ns: BRP + 1 periods of the clock.
double canQuantumNs(int brp, double fcpu);

// The propagation segment in ns: (PRS + 1)(BRP + 1) periods of the clock.
double canPropagationNs(int brp, int prs, double fcpu);

// The sample point in percent of the bit time: 100 * (3 + PRS + PHS1) / n,
// the end of phase segment 1.
double canSamplePoint(int prs, int phs1, int phs2);

// The oscillator tolerance df as a fraction (0.0031 for 0.31 %): the smaller
// of the two clock-tolerance conditions of the CAN standard,
// (SJW + 1) / (20 n) and min(PHS1 + 1, PHS2 + 1) / (2 (13 n - (PHS2 + 1))).
double canOscillatorTolerance(int prs, int phs1, int phs2, int sjw);

// The same in percent (0.31 for 0.31 %), as every figure shows it.
double canTolerancePercent(int prs, int phs1, int phs2, int sjw);

