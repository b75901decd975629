#include "calc/can/text.h"

#include "calc/can/choice.h"
#include "calc/can/controller_text.h"
#include "calc/can/table.h"
#include "calc/can/timing.h"
#include "calc/core/rate_match.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"

#include <algorithm>
#include <cmath>
#include <functional>

std::string canSamplingText(bool oversampling)
{
    return oversampling ? translated("dreifach abgetastet") : translated("einfach abgetastet");
}

namespace {

// The most the own controller's segment fields hold, as register values.
int ownFieldMax()
{
    return lengthFieldValue(ownCanFamily().limits.prop.max);
}

} // namespace

std::string canRegisterMessage(const CanRefusal& refusal)
{
    switch (refusal.kind) {
    case CanRefusal::Kind::None:
        return "";
    case CanRefusal::Kind::ThreeSamplesWithoutPrescaler:
        return translated("Fehler: Oversampling nur bei BRP>0");
    case CanRefusal::Kind::SjwAbovePhase2:
        return translated("Fehler: SJW länger als PHS2");
    default:
        return formatMessage("Fehler: PRS, PHS1 und PHS2 höchstens %d", ownFieldMax());
    }
}

std::string canRefusalText(const CanFamily& family, const CanRefusal& refusal)
{
    if (family.namedInTexts)
        return familyRefusalText(family, refusal);
    switch (refusal.kind) {
    case CanRefusal::Kind::Count:
        return familyValuesExpectedText(family);
    case CanRefusal::Kind::NotInRegister:
        return formatMessage("%s ist kein Byte", std::to_string(refusal.bits).c_str());
    case CanRefusal::Kind::ReservedBits:
        return formatMessage("%s: reservierte Bits gesetzt (%s)", family.registers[refusal.reg].name,
                             toHex(int(refusal.bits)).c_str());
    default:
        return canRegisterMessage(refusal);
    }
}

std::string canRateErrorWarning(TextFor use)
{
    return patternFor(use, N_("Ratenfehler größer als die Oszillatortoleranz: nur mit Knoten desselben Takts"));
}

std::vector<std::string> canSettingWarnings(const CanRow& row, double fcpu, std::optional<double> can,
                                            const BusInputs& bus, TextFor use)
{
    std::vector<std::string> warnings;
    if (canErrorAgainstTolerance(row, bus.clockAccuracyPercent.value_or(0), fcpu, can) > 0)
        warnings.push_back(canRateErrorWarning(use));
    if (canMaxBusLength(row.timing, fcpu, bus.nodeDelayNs) == 0)
        warnings.push_back(canNoBusText(bus.nodeDelayNs, use));
    return warnings;
}

std::string canReachText(const CanTiming& timing, double fcpu, double nodeDelayNs, TextFor use)
{
    // To 0.1 m, as the table's column shows it.
    return formatFor(use, "bis %s m bei %s ns je Knoten",
                     fixedDecimalsFor(use, shownCanReach(timing, fcpu, nodeDelayNs), kReachDecimals).c_str(),
                     shortDecimalFor(use, nodeDelayNs).c_str());
}

std::string canNoBusText(double nodeDelayNs, TextFor use)
{
    return formatFor(use, "deckt bei %s ns je Knoten keinen Bus ab", shortDecimalFor(use, nodeDelayNs).c_str());
}

std::string canTimingText(const CanRow& row, double fcpu, const BusInputs& bus)
{
    const CanTiming& timing = row.timing;
    std::string text = formatMessage(
        "%s kbit/s · Abtastpunkt %s %% (%d tq)", shortDecimal(row.rate).c_str(),
        fixedDecimalsFor(TextFor::Message, shownSamplePoint(timing), kSamplePointDecimals).c_str(),
        timing.bitQuanta());
    text += '\n';
    text += formatMessage("Oszillatortoleranz ±%s %%",
                          fixedDecimalsFor(TextFor::Message, shownCanTolerance(timing), kToleranceDecimals).c_str());
    text += '\n';
    text += canReachText(timing, fcpu, bus.nodeDelayNs);
    if (bus.samplePoint && bus.samplePoint->window())
        text += '\n' + formatMessage("Abtastpunkt-Vorgabe %s", samplePointRuleText(*bus.samplePoint).c_str());
    return text;
}

namespace {

// Why a table of a family its texts do not name has no row to take: none
// within the search's span (with a hint where the wanted rate looks like
// bit/s typed for kbit/s: above 1000), or none its register fields hold.
std::string unnamedNoRowText(double can, bool anyRows, const std::string& lineBreak)
{
    if (anyRows)
        return formatMessage("Keine CAN-Einstellung mit PRS, PHS1 und PHS2 höchstens %d", ownFieldMax());
    std::string text = formatMessage("Keine CAN-Einstellung innerhalb von %d %%", kSearchSpanPercent);
    if (can > 1000)
        text += lineBreak
                + formatMessage("CAN-Baud in kbit/s, z. B. %s", shortDecimal(can / 1000).c_str());
    return text;
}

// Why no row suits the bus (canNoOpeningText), over rows that may be
// chosen but for the bus, each with its own SJW; opens(rate) says whether
// a table at one of CAN's usual rates has a row that suits the bus.
std::string noBusSettingText(const std::vector<const CanRow*>& rows, double fcpu, double can,
                             const BusInputs& bus, const std::function<bool(int)>& opens)
{
    // The rules one after the other, each on the rows the ones before it
    // leave, and the first that leaves none is named: the sample-point
    // window, the tolerance (where a length or an accuracy asks for it),
    // the length.
    const auto inside = [&](const CanRow& row) {
        return !bus.samplePoint || canInSamplePointWindow(row, *bus.samplePoint);
    };
    if (bus.samplePoint && bus.samplePoint->window()) {
        const SamplePointRule& rule = *bus.samplePoint;
        const CanRow* nearest = nullptr;
        double nearestAway = HUGE_VAL;
        bool anyInside = false;
        for (const CanRow* each : rows) {
            const CanRow& row = *each;
            anyInside = anyInside || inside(row);
            const double away = std::max(rule.low - row.samplePoint, row.samplePoint - rule.high);
            if (away < nearestAway || (away == nearestAway && row.samplePoint < nearest->samplePoint)) {
                nearestAway = away;
                nearest = &row;
            }
        }
        if (!anyInside && nearest)
            return formatMessage("Keine Einstellung mit Abtastpunkt %s: nächster %s %%",
                                 samplePointRuleText(rule).c_str(),
                                 fixedDecimalsFor(TextFor::Message, shownSamplePoint(nearest->timing), kSamplePointDecimals)
                                     .c_str());
    }
    const double accuracy = bus.clockAccuracyPercent.value_or(0);
    double longest = -HUGE_VAL, mostLeft = 0;
    bool anyFits = false, anyTolerates = false;
    for (const CanRow* each : rows) {
        const CanRow& row = *each;
        if (!inside(row))
            continue;
        if (canErrorAgainstTolerance(row, 0, fcpu, can) <= 0) {
            anyFits = true;
            mostLeft = std::max(mostLeft, shownCanToleranceLeft(row, fcpu, can));
        }
        if (canErrorAgainstTolerance(row, accuracy, fcpu, can) <= 0) {
            anyTolerates = true;
            longest = std::max(longest, shownCanReach(row.timing, fcpu, bus.nodeDelayNs));
        }
    }
    // What is asked is shown with the digits it takes to differ from what
    // exists, which is rounded down: the line never reads as if it were met.
    if (anyTolerates && bus.lengthM) {
        const std::string asked = shortDecimalAbove(*bus.lengthM, longest);
        std::string text = formatMessage("Keine Einstellung für %s m: höchstens %s m bei %s kbit/s",
                                         asked.c_str(), shortDecimal(longest).c_str(), shortDecimal(can).c_str());
        // What the engineer needs next: the rate at which the bus is reached.
        for (int rate : kCanUsualKbit)
            if (rate < can && opens(rate))
                return text + "; "
                       + formatMessage("%s m erreicht %d kbit/s", asked.c_str(), rate);
        return text + "; " + formatMessage("%s m erreicht keine der üblichen Raten", asked.c_str());
    }
    const std::string head =
        bus.clockAccuracyPercent
            ? formatMessage("Keine Einstellung für ±%s %% Taktgenauigkeit",
                            shortDecimalAbove(*bus.clockAccuracyPercent, mostLeft).c_str())
            : std::string(translated("Keine Einstellung"));
    if (!anyFits)
        return head + ": " + translated("kein Ratenfehler passt in seine Toleranz");
    return head + ": "
           + formatMessage("höchstens ±%s %%", fixedDecimalsFor(TextFor::Message, mostLeft, kToleranceDecimals).c_str());
}

} // namespace

std::string canNoOpeningText(const CanFamily& family, const SearchTable<CanRow>& table, double fcpu, double can,
                             const BusInputs& bus, const std::string& lineBreak)
{
    std::vector<const CanRow*> usable;
    for (const CanRow& row : table.rows)
        if (canRowUsable(row, false))
            usable.push_back(&row);
    if (!usable.empty() && bus.constrains())
        return noBusSettingText(usable, fcpu, can, bus,
                                [&](int rate) { return canTable(family, fcpu, rate, bus).opening >= 0; });
    if (!family.namedInTexts)
        return unnamedNoRowText(can, !table.rows.empty(), lineBreak);
    if (table.rows.empty())
        return formatMessage("%s hat bei %s Hz keine Einstellung für %s kbit/s", family.name,
                             shortDecimal(fcpu).c_str(), shortDecimal(can).c_str());
    return formatMessage("%s hat bei %s Hz keine Einstellung mit Phase 2 ab 2 tq für %s kbit/s", family.name,
                         shortDecimal(fcpu).c_str(), shortDecimal(can).c_str());
}

std::string samplePointRuleText(const SamplePointRule& rule, TextFor use)
{
    const std::string low = shortDecimalFor(use, rule.low);
    if (!rule.window())
        return low + " %";
    return low + "\u2013" + shortDecimalFor(use, rule.high) + " %";
}

std::string samplePointFaultText(SamplePointFault fault, const Notation& notation)
{
    switch (fault) {
    case SamplePointFault::None:
        break;
    case SamplePointFault::NotANumber:
        return formatMessage("Abtastpunkt: eine Zahl oder zwei mit Strich erwartet, z. B. %s oder 80-85",
                             ("87" + notation.decimalPoint + "5").c_str());
    case SamplePointFault::OutOfRange:
        return formatMessage("Abtastpunkt: von %d bis %d %% erwartet", static_cast<int>(kSamplePointMin),
                             static_cast<int>(kSamplePointMax));
    case SamplePointFault::Reversed:
        return translated("Abtastpunkt: das untere Ende zuerst");
    }
    return "";
}

std::string canNoRowTakingText(const CanFamily& family, const SearchTable<CanRow>& table, double fcpu, double can,
                               const BusInputs& bus, std::optional<int> sjw, std::optional<bool> oversampling,
                               const std::string& lineBreak)
{
    if (family.namedInTexts)
        return formatMessage("%s hat bei %s Hz keine Einstellung für %s kbit/s, die zu wählen ist", family.name,
                             shortDecimal(fcpu).c_str(), shortDecimal(can).c_str());
    if (table.opening < 0)
        return canNoOpeningText(family, table, fcpu, can, bus, lineBreak);
    const std::vector<CanRow>& rows = table.rows;
    std::string taken;
    if (sjw)
        taken = formatMessage("SJW %d tq", *sjw);
    if (oversampling)
        taken += (taken.empty() ? "" : translated(" und "))
                 + std::string(*oversampling ? translated("dreifache Abtastung") : translated("einfache Abtastung"));
    BusInputs noRules;
    noRules.nodeDelayNs = bus.nodeDelayNs;
    if (canRowTaking(canRowsTaking(family, rows, fcpu, can, noRules, sjw, oversampling), can, noRules) < 0)
        return formatMessage("Keine Einstellung nimmt %s", taken.c_str());
    // Some rows take it, none within the bus's rules: both are named.
    std::string rules;
    if (bus.lengthM)
        rules += " " + formatMessage("für %s m", shortDecimal(*bus.lengthM).c_str());
    if (bus.clockAccuracyPercent)
        rules += " " + formatMessage("für ±%s %% Taktgenauigkeit", shortDecimal(*bus.clockAccuracyPercent).c_str());
    if (bus.samplePoint && bus.samplePoint->window())
        rules += " " + formatMessage("im Abtastpunkt-Fenster %s", samplePointRuleText(*bus.samplePoint).c_str());
    return formatMessage("Keine Einstellung mit %s%s", taken.c_str(), rules.c_str());
}

std::string leadingZeroText(const std::string& typed, const LeadingZero& value, bool byte)
{
    const std::string decimal = std::to_string(value.decimal);
    const std::string meant =
        byte && value.decimal <= 255 ? formatMessage("%s oder %s", toHex(static_cast<int>(value.decimal)).c_str(),
                                                     decimal.c_str())
                                     : decimal;
    if (!value.octal)
        return formatMessage("%s: in C keine Zahl; gemeint %s?", typed.c_str(), meant.c_str());
    return formatMessage("%s: in C oktal %s; gemeint %s?", typed.c_str(), std::to_string(*value.octal).c_str(),
                         meant.c_str());
}

std::string decodeWarningText(DecodeWarning warning, double nodeDelayNs, TextFor use)
{
    switch (warning) {
    case DecodeWarning::RateAboveCan:
        return formatFor(use, "Rate über %d kbit/s, dem Höchsten, das CAN erlaubt", kCanMaxKbit);
    case DecodeWarning::NoBusReach:
        return canNoBusText(nodeDelayNs, use);
    case DecodeWarning::SegmentOfZero:
        return formatFor(use, "PRS, PHS1 oder PHS2 ist 0: die Suche listet das nicht (PHS2 0 lässt "
                              "nur ein Zeitquantum nach dem Abtastpunkt)");
    case DecodeWarning::Phs2AbovePhs1:
        return formatFor(use, "PHS2 größer als PHS1: CAN rät davon ab");
    case DecodeWarning::SjwAbovePhs1:
        return formatFor(use, "SJW länger als PHS1: CAN rät davon ab");
    case DecodeWarning::Phase2BelowProcessingTime:
        return formatFor(use, "Phase 2 kürzer als 2 tq, die Verarbeitungszeit: nicht zu wählen");
    case DecodeWarning::NoPhase1:
        return formatFor(use, "TSEG1 von 1 tq lässt keine Phase 1: nicht zu wählen");
    }
    return "";
}

std::vector<std::string> decodeWarningTexts(const DecodedSetting& setting, const BusInputs& bus, TextFor use)
{
    std::vector<std::string> warnings;
    for (DecodeWarning warning : setting.warnings)
        warnings.push_back(decodeWarningText(warning, bus.nodeDelayNs, use));
    if (bus.samplePoint && !canInSamplePointWindow(setting.row, *bus.samplePoint))
        warnings.push_back(formatFor(use, "Abtastpunkt %s %% außerhalb der Vorgabe %s",
                                     fixedDecimalsFor(use, shownSamplePoint(setting.row.timing), kSamplePointDecimals)
                                         .c_str(),
                                     samplePointRuleText(*bus.samplePoint, use).c_str()));
    return warnings;
}

std::string canSettingLine(const CanFamily& family, const std::vector<std::uint32_t>& values,
                           const CanTiming& timing)
{
    return familyRegistersText(family, values)
           + formatMessage(" · SJW %d tq · %s", timing.sjw, canSamplingText(timing.threeSamples).c_str());
}

std::string decodedSettingText(const CanFamily& family, const std::vector<std::uint32_t>& values,
                               const CanTiming& timing)
{
    if (family.namedInTexts)
        return std::string(family.name) + ": " + familyRegistersText(family, values) + "\n" + familyTimingText(family, timing);
    using Role = FamilyFieldRole;
    const auto field = [&](Role role) { return familyFieldValue(family, role, timing); };
    return formatMessage("BRP %d, PRS %d, PHS1 %d, PHS2 %d, SJW %d (%d tq), %s", field(Role::Prescaler),
                         field(Role::Prop), field(Role::Phase1), field(Role::Phase2), field(Role::Sjw), timing.sjw,
                         canSamplingText(timing.threeSamples).c_str());
}
