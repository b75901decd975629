#include "calc/can/fd_text.h"

#include "calc/can/bus.h"
#include "calc/can/choice.h"
#include "calc/can/controller_text.h"
#include "calc/can/exact_timing.h"
#include "calc/can/text.h"
#include "calc/core/exact_figure.h"
#include "calc/core/figure_rounding.h"
#include "calc/core/translated_later.h"

#include <algorithm>

std::string canFdConditionText(int condition, TextFor use)
{
    static const char* const kConditions[] = {
        N_("Bedingung 1: Nachsynchronisation der Arbitrationsphase"),
        N_("Bedingung 2: Bit nach dem Fehlerflag"),
        N_("Bedingung 3: Nachsynchronisation der Datenphase"),
        N_("Bedingung 4: Rückkehr in die Arbitrationsphase"),
        N_("Bedingung 5: Wechsel in die Datenphase"),
    };
    return patternFor(use, kConditions[std::clamp(condition, 1, 5) - 1]);
}

double shownCanFdTolerance(const CanTiming& arbitration, const CanTiming& data, int decimals)
{
    const std::array<mpq_class, 5> conditions = exactCanFdConditionsPercent(arbitration, data);
    return roundedFigure(*std::min_element(conditions.begin(), conditions.end()), decimals, Rounding::Down);
}

std::string canTdcText(const CanTdc& tdc, TextFor use)
{
    if (!tdc.on)
        return patternFor(use, N_("TDC aus"));
    return formatFor(use, "TDC an, TDCO %d Taktperioden", tdc.offset);
}

std::string canFdSettingLine(const CanFamily& family, const std::vector<std::uint32_t>& values,
                             const CanFdTiming& timing)
{
    return familyRegistersText(family, values)
           + formatMessage(" · SJW %d tq / %d tq · ", timing.arbitration.sjw, timing.data.sjw)
           + canTdcText(timing.tdc);
}

std::string canFdIsoText(const CanFamily& family, TextFor use)
{
    return formatFor(use, "ISO CAN FD: %s muss ISO wählen; ein Knoten im anderen Modus zerstört jeden FD-Rahmen",
                     family.fd->isoBit);
}

std::string dataDelayFaultText(DataDelayFault fault, TextFor use)
{
    switch (fault) {
    case DataDelayFault::None:
        break;
    case DataDelayFault::SamplesBeforeLoopDelay:
        return patternFor(use, N_("ohne Verzögerungskompensation liegt der Abtastpunkt vor der Schleifenverzögerung"));
    case DataDelayFault::MeasuredBeyondField:
        return patternFor(use, N_("die gemessene Schleifenverzögerung passt nicht in ihr Feld"));
    case DataDelayFault::SecondaryNotPastDelay:
        return patternFor(use, N_("der zweite Abtastpunkt liegt nicht hinter der Schleifenverzögerung"));
    }
    return "";
}

std::string canAsymmetryFaultText(AsymmetryFault fault, const CanAsymmetry& asymmetry, TextFor use)
{
    const std::string receiver = shortDecimalFor(use, asymmetry.receiverNs),
                      transmitter = shortDecimalFor(use, asymmetry.transmitterNs);
    switch (fault) {
    case AsymmetryFault::None:
        break;
    case AsymmetryFault::ReceiverSamplesTooEarly:
        return formatFor(use, "der Abtastpunkt liegt nicht hinter %s ns Bitasymmetrie und der Drift", receiver.c_str());
    case AsymmetryFault::OffsetWithinAsymmetry:
        return formatFor(use, "TDCO liegt nicht hinter %s ns Bitasymmetrie am Sender", transmitter.c_str());
    case AsymmetryFault::TransmitterSamplesTooEarly:
        return formatFor(use, "ohne Verzögerungskompensation liegt der Abtastpunkt nicht hinter Schleifenverzögerung "
                              "und %s ns Bitasymmetrie",
                         transmitter.c_str());
    }
    return "";
}

std::string canFdNoPairText(const CanFamily& family, const CanFdTable& table, double fcpu, double can,
                            const BusInputs& bus, const CanFdInputs& fd)
{
    const std::string clock = shortDecimal(fcpu), rate = shortDecimal(fd.dataRate);
    if (table.data.empty())
        return formatMessage("%s hat bei %s Hz keine Datenphase für %s kbit/s", family.name, clock.c_str(),
                             rate.c_str());
    const auto usable = [](const CanRow& row) { return canRowUsable(row, true); };
    if (std::none_of(table.data.begin(), table.data.end(), usable)) {
        for (const CanRow& row : table.data) {
            const DataDelayFault fault = canDataDelayFault(family, row.timing, row.tdc, fcpu, bus.nodeDelayNs);
            if (row.encodable && canTimingChoosable(row.timing) && fault != DataDelayFault::None)
                return formatMessage("%s hat bei %s Hz keine Datenphase für %s kbit/s bei %s ns Schleifenverzögerung: %s",
                                     family.name, clock.c_str(), rate.c_str(),
                                     shortDecimal(bus.nodeDelayNs).c_str(), dataDelayFaultText(fault).c_str());
        }
        if (fd.dataSamplePoint)
            return formatMessage("%s hat bei %s Hz keine Datenphase für %s kbit/s mit Abtastpunkt %s", family.name,
                                 clock.c_str(), rate.c_str(), samplePointRuleText(*fd.dataSamplePoint).c_str());
        return formatMessage("%s hat bei %s Hz keine Datenphase mit Phase 2 ab 2 tq für %s kbit/s", family.name,
                             clock.c_str(), rate.c_str());
    }
    if (std::none_of(table.arbitration.begin(), table.arbitration.end(), usable)) {
        SearchTable<CanRow> classic{table.arbitration, -1};
        return canNoOpeningText(family, classic, fcpu, can, bus, "; ");
    }
    return formatMessage("%s hat bei %s Hz kein Paar für %s/%s kbit/s, dessen Toleranz Ratenfehler und "
                         "Taktgenauigkeit trägt",
                         family.name, clock.c_str(), shortDecimal(can).c_str(), rate.c_str());
}

std::vector<std::string> canFdSettingWarnings(const CanRow& arbitration, const CanRow& data, double fcpu, double can,
                                              const BusInputs& bus, const CanFdInputs& fd, TextFor use)
{
    std::vector<std::string> warnings;
    if (canFdErrorAgainstTolerance(arbitration, data, fcpu, can, fd.dataRate, bus.clockAccuracyPercent.value_or(0))
        > 0)
        warnings.push_back(canRateErrorWarning(use));
    if (canMaxBusLength(arbitration.timing, fcpu, bus.nodeDelayNs) == 0)
        warnings.push_back(canNoBusText(bus.nodeDelayNs, use));
    return warnings;
}

std::string canFdTimingText(const CanRow& arbitration, const CanRow& data, double fcpu, const BusInputs& bus)
{
    const CanFdTolerance tolerance = canFdTolerance(arbitration.timing, data.timing);
    return formatMessage("Arbitration: %s", canTimingText(arbitration, fcpu, bus).c_str()) + "\n"
           + formatMessage("Daten: %s kbit/s, Abtastpunkt %s %%, %d tq", shortDecimal(data.rate).c_str(),
                           fixedDecimalsFor(TextFor::Message, shownSamplePoint(data.timing), kSamplePointDecimals)
                               .c_str(),
                           data.timing.bitQuanta())
           + "\n"
           + formatMessage("CAN-FD-Toleranz ±%s %% (%s)",
                           fixedDecimalsFor(TextFor::Message, shownCanFdTolerance(arbitration.timing, data.timing),
                                            kToleranceDecimals)
                               .c_str(),
                           canFdConditionText(tolerance.condition).c_str());
}
