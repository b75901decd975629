#include "uart_text.h"

#include "can_registers.h"
#include "search_tables.h"
#include "text_format.h"

#include <algorithm>
#include <cmath>
#include <libintl.h>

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

std::string uartSettingComment(double fcpu, const UartCandidate& row, const UartInputs& inputs)
{
    const std::string accuracy =
        inputs.clockAccuracyPercent
            ? formatText(", Taktgenauigkeit ±%s %%", shortDecimalC(*inputs.clockAccuracyPercent).c_str())
            : "";
    return formatText("/* %s Hz, %s bit/s, Fehler %s %%, %s, %d Abtastungen je Bit, Toleranz ±%s %%%s */",
                      shortDecimalC(fcpu).c_str(), shortDecimalC(row.baud).c_str(),
                      shortDecimalC(row.error).c_str(), inputs.frame.name, row.btr,
                      fixedDecimalsC(row.tolerance, 2).c_str(), accuracy.c_str());
}

std::optional<std::string> uartSettingAsC(double fcpu, const UartCandidate& row,
                                          const UartInputs& inputs)
{
    if (!row.suits)
        return std::nullopt;
    return uartSettingComment(fcpu, row, inputs) + "\nBTR = " + std::to_string(row.btr)
           + ";\nBRR = " + std::to_string(row.brr) + ";\n";
}

std::optional<std::string> uartSettingAsHeader(double fcpu, const UartCandidate& row,
                                               const UartInputs& inputs, const std::string& prefix)
{
    if (!row.suits || !isCIdentifier(prefix))
        return std::nullopt;
    const std::string guard = prefix + "_H";
    return uartSettingComment(fcpu, row, inputs) + "\n#ifndef " + guard + "\n#define " + guard
           + "\n#define " + prefix + "_BTR_VALUE " + std::to_string(row.btr) + "\n#define "
           + prefix + "_BRR_VALUE " + std::to_string(row.brr) + "\n#endif\n";
}
