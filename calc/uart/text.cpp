/*
 * Turns UART partners, inputs and rows into the words the window and varnolt-calc show, through
 * the message catalogue. Partners have a display name or phrase, and a plain key that
 * uartPartnerNamed maps back. The failure and row messages call uartSuits and the shown-tolerance
 * functions themselves.
 */
#include "calc/uart/text.h"

#include "calc/core/figure_rounding.h"
#include "calc/core/rate_match.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"

#include <algorithm>
#include <cctype>
#include <cmath>

std::string uartPartnerName(UartPartner partner, TextFor use)
{
    // A partner with a fixed sample count is named by that count; LikeThisEnd has none and takes
    // the fixed phrase.
    if (const std::optional<int> samples = partnerSamples(partner))
        return formatFor(use, "%d Abtastungen", *samples);
    return patternFor(use, N_("wie diese Seite"));
}

std::string uartPartnerPhrase(UartPartner partner, TextFor use)
{
    if (const std::optional<int> samples = partnerSamples(partner))
        return formatFor(use, "mit einer Gegenstelle von %d Abtastungen", *samples);
    return patternFor(use, N_("mit einer Gegenstelle wie diese Seite"));
}

std::string uartPartnerAccuracyText(const UartInputs& inputs, TextFor use)
{
    if (!inputs.partnerAccuracyPercent)
        return "";
    return " ±" + shortDecimalFor(use, *inputs.partnerAccuracyPercent) + " %";
}

std::string uartPartnerKey(UartPartner partner)
{
    const std::optional<int> samples = partnerSamples(partner);
    // Samples16 gives "16", Samples8 "8" and LikeThisEnd "same": the inverse of uartPartnerNamed.
    return samples ? std::to_string(*samples) : "same";
}

std::optional<UartPartner> uartPartnerNamed(std::string key)
{
    // Lowered first so that "SAME" matches "same"; the unsigned char cast keeps tolower defined
    // for bytes above 127.
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Each offered partner's key is rebuilt and compared, so a key not in uartPartners gives none.
    for (UartPartner partner : uartPartners())
        if (key == uartPartnerKey(partner))
            return partner;
    return std::nullopt;
}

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
    // Clearing only the clock accuracy keeps frame, partner and partner accuracy, so the test asks
    // just whether a row's rate error fits its tolerance.
    UartInputs noAccuracy = inputs;
    noAccuracy.clockAccuracyPercent.reset();
    for (const UartCandidate& row : rows)
        if (uartSuits(row, fcpu, uart, noAccuracy)) {
            anyFits = true;
            mostLeft = std::max(mostLeft, shownUartToleranceLeft(row, fcpu, uart, inputs));
        }
    const std::optional<double>& accuracy = inputs.clockAccuracyPercent;
    // The partner is named: the tolerance is the link's.
    const std::string partner = uartPartnerPhrase(inputs.partner) + uartPartnerAccuracyText(inputs);
    // shortDecimalAbove gives the asked accuracy the digits it needs to read apart from mostLeft,
    // the bound given after it.
    const std::string head =
        accuracy ? formatMessage("Keine UART-Einstellung für ±%s %% Taktgenauigkeit %s",
                                 shortDecimalAbove(*accuracy, mostLeft).c_str(),
                                 partner.c_str())
                 : formatMessage("Keine UART-Einstellung %s", partner.c_str());
    // With no accuracy asked, or with no row fitting even without one, the rate error alone is
    // named; only otherwise is a largest accuracy worth giving.
    if (!accuracy || !anyFits)
        return head + ": " + translated("kein Ratenfehler passt in seine Toleranz");
    // mostLeft is already rounded down to kToleranceDecimals, so printing it at those decimals
    // gives the bound as computed.
    return head + ": "
           + formatMessage("höchstens ±%s %%", fixedDecimalsFor(TextFor::Message, mostLeft, kToleranceDecimals).c_str());
}

std::string uartRowText(const UartCandidate& row, const UartInputs& inputs)
{
    std::string text = formatMessage("%s bit/s · Fehler %s %% · %d Abtastungen je Bit",
                                     shortDecimal(row.baud).c_str(), shortDecimal(row.error).c_str(),
                                     row.btr);
    text += '\n';
    // Recomputed with kToleranceDecimals rather than read from row.shownTolerance, which uartTable
    // fills at kCellDecimals.
    text += formatMessage("Toleranz ±%s %% für %s (%d Bit) %s",
                          fixedDecimalsFor(TextFor::Message,
                                           shownUartTolerance(row.btr, inputs.frame.bits, inputs.partner,
                                                              kToleranceDecimals, inputs.partnerAccuracyPercent),
                                           kToleranceDecimals)
                              .c_str(),
                          inputs.frame.name, inputs.frame.bits,
                          (uartPartnerPhrase(inputs.partner) + uartPartnerAccuracyText(inputs)).c_str());
    // Where this end's own budget is the smaller, the link's tolerance is
    // its half (the partner's accuracy not given).
    if (!inputs.partnerAccuracyPercent && partnerSamples(inputs.partner)
        && !partnerLimits(row.btr, inputs.frame.bits, inputs.partner)
        && uartBudget(row.btr, inputs.frame.bits) < uartBudget(*partnerSamples(inputs.partner), inputs.frame.bits))
        text += formatMessage(
            "; diese Seite trägt nur ±%s %% (%d Abtastungen)",
            fixedDecimalsFor(TextFor::Message,
                             shownUartTolerance(row.btr, inputs.frame.bits, std::nullopt, kToleranceDecimals),
                             kToleranceDecimals)
                .c_str(),
            row.btr);
    if (row.suits)
        return text;
    text += '\n';
    // Too few samples is named first, since the tolerance is then 0 whatever the error; clock
    // accuracy is blamed only when one was asked.
    if (row.btr < kUartMinSamples)
        text += formatMessage("Unter %d Abtastungen je Bit findet kein Empfänger die Bitmitte",
                              kUartMinSamples);
    else if (inputs.clockAccuracyPercent)
        text += translated("Ratenfehler plus Taktgenauigkeit größer als die Toleranz");
    else
        text += translated("Ratenfehler größer als die Toleranz");
    return text;
}
