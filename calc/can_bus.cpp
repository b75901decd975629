#include "can_bus.h"

#include "can_recommend.h"
#include "can_registers.h"
#include "can_timing.h"
#include "text_format.h"

#include <algorithm>
#include <cmath>
#include <libintl.h>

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

namespace {

// The setting's tolerance at its own SJW less its |rate error|, in
// percentage points: what is left for the clocks' accuracy.
double toleranceLeft(const CanCandidate& row)
{
    return 100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, chosenSjw(row))
           - std::fabs(row.error);
}

bool encodableAsChosen(const CanCandidate& row, double can)
{
    return canSettingEncodable(row, chosenSjw(row), chosenOversampling(row, can));
}

bool suitsAccuracy(const CanCandidate& row, double can, const BusInputs& bus)
{
    return encodableAsChosen(row, can) && toleranceLeft(row) >= bus.clockAccuracyPercent.value_or(0);
}

} // namespace

bool canSuitsBus(const CanCandidate& row, double fcpu, double can, const BusInputs& bus)
{
    return suitsAccuracy(row, can, bus)
           && (!bus.lengthM || canBusReach(row, fcpu, bus.nodeDelayNs) >= *bus.lengthM);
}

std::string canNoBusSettingText(const std::vector<CanCandidate>& rows, double fcpu, double can,
                                const BusInputs& bus)
{
    double longest = -HUGE_VAL, mostLeft = -HUGE_VAL;
    bool anySuitsAccuracy = false;
    for (const CanCandidate& row : rows) {
        if (!encodableAsChosen(row, can))
            continue;
        mostLeft = std::max(mostLeft, toleranceLeft(row));
        if (suitsAccuracy(row, can, bus)) {
            anySuitsAccuracy = true;
            longest = std::max(longest, canMaxBusLength(row, fcpu, bus.nodeDelayNs));
        }
    }
    if (anySuitsAccuracy)
        return formatMessage("Keine Einstellung für %s m: höchstens %s m bei %s kbit/s",
                             shortDecimal(bus.lengthM.value_or(0)).c_str(),
                             shortDecimal(longest).c_str(), shortDecimal(can).c_str());
    const std::string head =
        bus.clockAccuracyPercent
            ? formatMessage("Keine Einstellung für ±%s %% Taktgenauigkeit",
                            shortDecimal(*bus.clockAccuracyPercent).c_str())
            : formatMessage("Keine Einstellung für %s m", shortDecimal(*bus.lengthM).c_str());
    if (!(mostLeft > 0))
        return head + ": " + gettext("kein Ratenfehler passt in seine Toleranz");
    return head + ": " + formatMessage("höchstens ±%.2f %%", mostLeft);
}

std::string canBusLengthText(const CanCandidate& row, double fcpu, double nodeDelayNs)
{
    return formatMessage("bis %s m bei %s ns je Knoten",
                         shortDecimal(canMaxBusLength(row, fcpu, nodeDelayNs)).c_str(),
                         shortDecimal(nodeDelayNs).c_str());
}
