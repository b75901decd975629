#pragma once

// Where in the bit a CAN setting samples and how much clock deviation it
// tolerates. The values are the register values the search lists; the
// segment lengths in time quanta are one more: sync 1, propagation PRS + 1,
// phase 1 PHS1 + 1, phase 2 PHS2 + 1, resynchronisation jump SJW + 1.

// The highest bit rate CAN allows, kbit/s.
constexpr int kCanMaxKbit = 1000;

// CAN's usual bit rates, kbit/s, highest first.
constexpr int kCanUsualKbit[] = {1000, 800, 500, 250, 125, 100, 50, 20, 10};

// The bit time n in time quanta: 4 + PRS + PHS1 + PHS2.
int canBitQuanta(int prs, int phs1, int phs2);

// The sample point in percent of the bit time: 100 * (3 + PRS + PHS1) / n,
// the end of phase segment 1.
double canSamplePoint(int prs, int phs1, int phs2);

// The oscillator tolerance df as a fraction (0.0031 for 0.31 %): the smaller
// of the two clock-tolerance conditions of the CAN standard,
// (SJW + 1) / (20 n) and min(PHS1 + 1, PHS2 + 1) / (2 (13 n - (PHS2 + 1))).
double canOscillatorTolerance(int prs, int phs1, int phs2, int sjw);

