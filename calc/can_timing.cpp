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

bool canRateErrorBeyondTolerance(const CanCandidate& row, int sjw)
{
    return std::fabs(row.error) > 100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, sjw);
}

std::string canRateErrorWarning()
{
    return gettext("Ratenfehler größer als die Oszillatortoleranz: nur mit Knoten desselben Takts");
}

std::string canTimingText(const CanCandidate& row, int sjw)
{
    std::string text = formatText(gettext("%s kbit/s · Abtastpunkt %.1f %% (%d tq)"),
                                  shortDecimal(row.baud).c_str(), row.samplePoint,
                                  canBitQuanta(row.prs, row.phs1, row.phs2));
    text += '\n';
    text += formatText(gettext("Oszillatortoleranz ±%.2f %%"),
                       100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, sjw));
    if (canRateErrorBeyondTolerance(row, sjw)) {
        text += '\n';
        text += canRateErrorWarning();
    }
    return text;
}

std::string canNoSettingText(double can, bool anyRows, const std::string& lineBreak)
{
    if (anyRows)
        return gettext("Keine CAN-Einstellung mit PRS, PHS1 und PHS2 höchstens 7");
    std::string text = gettext("Keine CAN-Einstellung innerhalb von 5 %");
    if (can > 1000)
        text += lineBreak
                + formatText(gettext("CAN-Baud in kbit/s, z. B. %s"), shortDecimal(can / 1000).c_str());
    return text;
}
