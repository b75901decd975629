#include "can_timing.h"

#include <algorithm>
#include <cmath>

int canBitQuanta(int prs, int phs1, int phs2)
{
    return 4 + prs + phs1 + phs2;
}

double canSamplePoint(int prs, int phs1, int phs2)
{
    return 100.0 * (3 + prs + phs1) / canBitQuanta(prs, phs1, phs2);
}

double canOscillatorTolerance(int prs, int phs1, int phs2, int sjw)
{
    const double n = canBitQuanta(prs, phs1, phs2);
    const double jump = (sjw + 1) / (20 * n);
    const double phases = std::min(phs1 + 1, phs2 + 1) / (2 * (13 * n - (phs2 + 1)));
    return std::min(jump, phases);
}
