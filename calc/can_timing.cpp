#include "can_timing.h"

#include "text_format.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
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

namespace {

// printf's "%.3f" in the current locale, less trailing zeros after the
// decimal separator (and the separator itself when nothing follows it).
std::string shortRate(double baud)
{
    char text[400];  // "%.3f" of the largest double has 309 integer digits
    std::snprintf(text, sizeof text, "%.3f", baud);
    std::string shown = text;
    const std::string point = std::localeconv()->decimal_point;
    const std::size_t at = shown.rfind(point);
    if (point.empty() || at == std::string::npos)
        return shown;
    std::size_t end = shown.size();
    while (end > at + point.size() && shown[end - 1] == '0')
        --end;
    if (end == at + point.size())
        end = at;
    return shown.substr(0, end);
}

} // namespace

std::string canTimingText(double baud, int prs, int phs1, int phs2, int sjw)
{
    std::string text = formatText(gettext("%s kbit/s · Abtastpunkt %.1f %% (%d tq)"),
                              shortRate(baud).c_str(), canSamplePoint(prs, phs1, phs2),
                              canBitQuanta(prs, phs1, phs2));
    text += '\n';
    text += formatText(gettext("Oszillatortoleranz ±%.2f %%"),
                   100 * canOscillatorTolerance(prs, phs1, phs2, sjw));
    if (sjw > phs2) {
        text += '\n';
        text += gettext("SJW länger als PHS2");
    }
    return text;
}
