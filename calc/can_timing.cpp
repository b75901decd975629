#include "can_timing.h"

#include "text_format.h"

#include <algorithm>
#include <cmath>
#include <libintl.h>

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

bool canRateErrorBeyondTolerance(const CanCandidate& row, int sjw, double clockAccuracyPercent)
{
    return std::fabs(row.error) + clockAccuracyPercent
           > 100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, sjw);
}

std::string canRateErrorWarning()
{
    return gettext("Ratenfehler größer als die Oszillatortoleranz: nur mit Knoten desselben Takts");
}

std::string canTimingText(const CanCandidate& row, int sjw, double fcpu, const BusInputs& bus)
{
    std::string text = formatMessage("%s kbit/s · Abtastpunkt %.1f %% (%d tq)",
                                     shortDecimal(row.baud).c_str(), row.samplePoint,
                                     canBitQuanta(row.prs, row.phs1, row.phs2));
    text += '\n';
    text += formatMessage("Oszillatortoleranz ±%.2f %%",
                          100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, sjw));
    text += '\n';
    text += canBusLengthText(row, fcpu, bus.nodeDelayNs);
    if (canRateErrorBeyondTolerance(row, sjw, bus.clockAccuracyPercent.value_or(0))) {
        text += '\n';
        text += canRateErrorWarning();
    }
    return text;
}
