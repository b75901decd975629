#include "uart_text.h"

#include "rate_match.h"
#include "text_format.h"

#include <algorithm>
#include <cmath>
#include <libintl.h>

std::string uartNoSettingText()
{
    return formatMessage("Keine UART-Einstellung innerhalb von %d %%", kSearchSpanPercent);
}

std::string uartNoChoiceText(const std::vector<UartCandidate>& rows, const UartInputs& inputs)
{
    if (rows.empty())
        return uartNoSettingText();
    double mostLeft = -HUGE_VAL;
    for (const UartCandidate& row : rows)
        if (row.tolerance > 0)
            mostLeft = std::max(mostLeft, row.tolerance - std::fabs(row.error));
    const std::optional<double>& accuracy = inputs.clockAccuracyPercent;
    const double shownLimit = std::floor(mostLeft * 100) / 100;
    const std::string head =
        accuracy ? formatMessage("Keine UART-Einstellung für ±%s %% Taktgenauigkeit",
                                 shortDecimalAbove(*accuracy, shownLimit).c_str())
                 : gettext("Keine UART-Einstellung");
    // Without an accuracy, no row suits only where none has a margin.
    if (!accuracy || !(mostLeft > 0))
        return head + ": " + gettext("kein Ratenfehler passt in seine Toleranz");
    return head + ": " + formatMessage("höchstens ±%.2f %%", shownLimit);
}

std::string uartRowText(const UartCandidate& row, const UartInputs& inputs)
{
    std::string text = formatMessage("%s bit/s · Fehler %s %% · %d Abtastungen je Bit",
                                     shortDecimal(row.baud).c_str(), shortDecimal(row.error).c_str(),
                                     row.btr);
    text += '\n';
    text += formatMessage("Toleranz ±%.2f %% für %s (%d Bit)", row.tolerance, inputs.frame.name,
                          inputs.frame.bits);
    if (row.suits)
        return text;
    text += '\n';
    if (row.btr < kUartMinSamples)
        text += formatMessage("Unter %d Abtastungen je Bit findet kein Empfänger die Bitmitte",
                              kUartMinSamples);
    else if (inputs.clockAccuracyPercent)
        text += gettext("Ratenfehler plus Taktgenauigkeit größer als die Toleranz");
    else
        text += gettext("Ratenfehler größer als die Toleranz");
    return text;
}
