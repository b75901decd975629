#include "can_bus.h"

#include "can_recommend.h"
#include "can_registers.h"
#include "can_timing.h"

#include <algorithm>
#include <cmath>

bool validBusValue(double value)
{
    return std::isfinite(value) && value >= 0;
}

double canBusReach(const CanCandidate& row, double fcpu, double nodeDelayNs)
{
    const double propagationNs = (row.prs + 1) * (row.brp + 1) * 1e9 / fcpu;
    return (propagationNs - 2 * nodeDelayNs) / (2 * kCableDelayNsPerMetre);
}

double canMaxBusLength(const CanCandidate& row, double fcpu, double nodeDelayNs)
{
    return std::max(0.0, canBusReach(row, fcpu, nodeDelayNs));
}

double canToleranceLeft(const CanCandidate& row)
{
    return 100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, chosenSjw(row))
           - std::fabs(row.error);
}

bool canEncodableAsChosen(const CanCandidate& row, double can)
{
    return canSettingEncodable(row, chosenSjw(row), chosenOversampling(row, can));
}

bool canSuitsClockAccuracy(const CanCandidate& row, double can, const BusInputs& bus)
{
    return canEncodableAsChosen(row, can) && canToleranceLeft(row) >= bus.clockAccuracyPercent.value_or(0);
}

bool canSuitsBus(const CanCandidate& row, double fcpu, double can, const BusInputs& bus)
{
    return canSuitsClockAccuracy(row, can, bus)
           && (!bus.lengthM || canBusReach(row, fcpu, bus.nodeDelayNs) >= *bus.lengthM);
}
