#include "calc/can/timing.h"

#include "calc/can/exact_timing.h"
#include "calc/core/exact_figure.h"

#include <algorithm>
#include <cmath>

mpq_class exactCanRateKbit(double fcpu, long bitPeriods)
{
    return mpq_class(fcpu) / (1000L * bitPeriods);
}

bool exactlyWithinOneQuantum(double fcpu, long periods, double can, int quanta)
{
    const mpq_class exact = mpq_class(fcpu) / (mpq_class(can) * (1000L * periods));
    return abs(exact - quanta) < 1;
}

double canQuantumNs(int brp, double fcpu)
{
    return (brp + 1) * 1e9 / fcpu;
}

double canPropagationNs(int brp, int prs, double fcpu)
{
    return (prs + 1) * (brp + 1) * 1e9 / fcpu;
}

mpq_class exactCanPropagationNs(int brp, int prs, double fcpu)
{
    return mpq_class(1000000000L * (prs + 1) * (brp + 1)) / mpq_class(fcpu);
}

double canSamplePoint(int prs, int phs1, int phs2)
{
    return 100.0 * canSamplePointQuanta(prs, phs1) / canBitQuanta(prs, phs1, phs2);
}

mpq_class exactCanSamplePoint(int prs, int phs1, int phs2)
{
    return mpq_class(100L * canSamplePointQuanta(prs, phs1), canBitQuanta(prs, phs1, phs2));
}

double canOscillatorTolerance(int prs, int phs1, int phs2, int sjw)
{
    const double n = canBitQuanta(prs, phs1, phs2);
    const double jump = (sjw + 1) / (20 * n);
    const double phases = std::min(phs1 + 1, phs2 + 1) / (2 * (13 * n - (phs2 + 1)));
    return std::min(jump, phases);
}

double canTolerancePercent(int prs, int phs1, int phs2, int sjw)
{
    return 100 * canOscillatorTolerance(prs, phs1, phs2, sjw);
}

mpq_class exactCanTolerancePercent(int prs, int phs1, int phs2, int sjw)
{
    const long n = canBitQuanta(prs, phs1, phs2);
    const mpq_class jump(sjw + 1, 20 * n);
    const mpq_class phases(std::min(phs1, phs2) + 1, 2 * (13 * n - (phs2 + 1)));
    return 100 * std::min(jump, phases);
}
