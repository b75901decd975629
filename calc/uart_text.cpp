/*
 * Builds the UART messages for an empty table, for a table with no usable row and for a single
 * row. It tests rows with uartSuits and shows tolerances rounded down.
 */
#include "uart_text.h"

#include "figure_rounding.h"
#include "rate_match.h"
#include "text_format.h"

#include <algorithm>
#include <cmath>

std::string uartNoSettingText()
{
    return formatMessage("Keine UART-Einstellung innerhalb von %d %%", kSearchSpanPercent);
}

std::string uartNoChoiceText(const std::vector<UartCandidate>& rows, double fcpu, double uart,
                             const UartInputs& inputs)
{
    if (rows.empty())
        return uartNoSettingText();
    // The most a row leaves for the clocks, rounded down on its exact
    // value, among the rows whose error fits their tolerance at all.
    double mostLeft = 0;
    bool anyFits = false;
    // Only the frame is carried over, so the fit test runs without clock accuracy and asks whether
    // rate error alone fits the tolerance.
    const UartInputs noAccuracy{inputs.frame, std::nullopt};
    for (const UartCandidate& row : rows)
        if (uartSuits(row, fcpu, uart, noAccuracy)) {
            anyFits = true;
            // Each fitting row's headroom, rounded down on exact values, is kept at its largest.
            mostLeft = std::max(mostLeft, shownUartToleranceLeft(row, fcpu, uart, inputs.frame.bits));
        }
    const std::optional<double>& accuracy = inputs.clockAccuracyPercent;
    const std::string head =
        accuracy ? formatMessage("Keine UART-Einstellung für ±%s %% Taktgenauigkeit",
                                 shortDecimalAbove(*accuracy, mostLeft).c_str())
                 : translated("Keine UART-Einstellung");
    // With no accuracy asked, or with no row fitting even without it, only the rate error is
    // named.
    if (!accuracy || !anyFits)
        return head + ": " + translated("kein Ratenfehler passt in seine Toleranz");
    return head + ": " + formatMessage("höchstens ±%.2f %%", mostLeft);
}

std::string uartRowText(const UartCandidate& row, const UartInputs& inputs)
{
    std::string text = formatMessage("%s bit/s · Fehler %s %% · %d Abtastungen je Bit",
                                     shortDecimal(row.baud).c_str(), shortDecimal(row.error).c_str(),
                                     row.btr);
    text += '\n';
    // The tolerance comes from frame and samples in integers, not from the row's own field, and is
    // cut down to kToleranceDecimals.
    text += formatMessage("Toleranz ±%.2f %% für %s (%d Bit)",
                          shownUartTolerance(row.btr, inputs.frame.bits, kToleranceDecimals), inputs.frame.name,
                          inputs.frame.bits);
    if (row.suits)
        return text;
    text += '\n';
    // Too few samples comes first, because then no error can fit.
    if (row.btr < kUartMinSamples)
        text += formatMessage("Unter %d Abtastungen je Bit findet kein Empfänger die Bitmitte",
                              kUartMinSamples);
    else if (inputs.clockAccuracyPercent)
        text += translated("Ratenfehler plus Taktgenauigkeit größer als die Toleranz");
    else
        text += translated("Ratenfehler größer als die Toleranz");
    return text;
}
