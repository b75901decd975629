#pragma once

#include "calc/can/bus.h"
#include "calc/can/decode.h"
#include "calc/can/search.h"
#include "calc/can/table.h"
#include "calc/core/search_table.h"
#include "calc/core/text_format.h"

#include <optional>
#include <string>
#include <vector>

// What the window and varnolt-calc say of CAN settings, in the locale's
// notation and through the message catalogue.

// "dreifach abgetastet" or "einfach abgetastet".
std::string canSamplingText(bool oversampling);

// The text of the message line under the own controller's register
// displays ("" for none): why its registers do not hold a row's timing.
std::string canRegisterMessage(const CanRefusal& refusal);

// Why a family's registers do not take values or a timing: for a family
// the texts name, familyRefusalText; for the own controller "300 ist kein
// Byte", "CANBT2: reservierte Bits gesetzt (0x80)" or canRegisterMessage.
std::string canRefusalText(const CanFamily& family, const CanRefusal& refusal);

// The warning for a setting whose |rate error| plus the clock accuracy is
// beyond its oscillator tolerance (canErrorAgainstTolerance above 0).
std::string canRateErrorWarning(TextFor use = TextFor::Message);

// What a setting handed out must say of itself, a text a warning: a rate
// error (against can; none: the row's own) beyond its tolerance with the
// bus's accuracy, a propagation segment that covers no bus. The tool
// writes them on stderr and, as comments, above generated code.
std::vector<std::string> canSettingWarnings(const CanRow& row, double fcpu, std::optional<double> can,
                                            const BusInputs& bus, TextFor use = TextFor::Message);

// "bis 70 m bei 150 ns je Knoten": the reach, "bis 0 m" included.
std::string canReachText(const CanTiming& timing, double fcpu, double nodeDelayNs, TextFor use = TextFor::Message);

// "deckt bei 150 ns je Knoten keinen Bus ab": a propagation segment that
// does not take two node delays.
std::string canNoBusText(double nodeDelayNs, TextFor use = TextFor::Message);

// The timing lines shown for the chosen setting: rate (kbit/s, at most
// three decimals), sample point and bit time; the oscillator tolerance at
// its SJW; the longest bus it covers with the bus's node delay
// (canReachText); a prescribed window. Its warnings are
// canSettingWarnings.
std::string canTimingText(const CanRow& row, double fcpu, const BusInputs& bus);

// Why a family's table opens on no row. Where rows may be chosen but the
// bus narrows the choice, the first rule that leaves no row and the best
// that exists: "Keine Einstellung mit Abtastpunkt 80–85 %: nächster 75,0
// %" (no row inside a prescribed window: the nearest sample point); then,
// of the rows inside it, "Keine Einstellung für ±1,5 %
// Taktgenauigkeit: höchstens ±1,25 %" (none whose |rate error| plus the
// accuracy its tolerance takes: the most a row leaves; "Keine
// Einstellung: kein Ratenfehler passt in seine Toleranz" where none
// leaves anything, or where no accuracy was typed); then "Keine
// Einstellung für 200 m: höchstens 70 m bei 500 kbit/s; 200 m erreicht
// 125 kbit/s" (the longest reach among those that tolerate, and the
// highest of CAN's usual rates below at which a row suits the bus). Every
// figure that exists is rounded to the side that keeps it true. Else,
// for a family the texts name: "sja1000 hat bei 8000000 Hz keine
// Einstellung für 1000 kbit/s" (no row listed), "... keine Einstellung mit
// Phase 2 ab 2 tq für 1000 kbit/s" (none listed may be chosen); for the
// own controller: none within the search's span (with a hint when the
// wanted rate looks like bit/s typed for kbit/s: above 1000, on a line of
// its own after lineBreak), or none whose segments fit their register
// fields.
std::string canNoOpeningText(const CanFamily& family, const SearchTable<CanRow>& table, double fcpu, double can,
                             const BusInputs& bus, const std::string& lineBreak = "\n");

// A prescribed sample point as the texts name it: "87,5 %" or "80–85 %".
std::string samplePointRuleText(const SamplePointRule& rule, TextFor use = TextFor::Message);

// Why a prescribed sample point as typed is not read, the examples in the
// notation it is read in.
std::string samplePointFaultText(SamplePointFault fault, const Notation& notation);

// Why no row of the table takes a prescribed SJW (in quanta) or sampling
// mode (canRowTaking). For a family the texts name: "sja1000 hat bei
// 16000000 Hz keine Einstellung für 500 kbit/s, die zu wählen ist". For
// the own controller: canNoOpeningText where the table opens on no row;
// else "Keine Einstellung nimmt SJW 4 tq" (or "... dreifache Abtastung")
// where no row the registers hold takes it at all, else what it and the
// bus's rules exclude together: "Keine Einstellung mit SJW 4 tq im
// Abtastpunkt-Fenster 80–85 %".
std::string canNoRowTakingText(const CanFamily& family, const SearchTable<CanRow>& table, double fcpu, double can,
                               const BusInputs& bus, std::optional<int> sjw, std::optional<bool> threeSamples,
                               const std::string& lineBreak = "\n");

// Why a number C would read otherwise is refused (leadingZeroInteger):
// "046: in C oktal 38; gemeint 0x2E oder 46?" for a byte, "016000000: in
// C oktal 3801088; gemeint 16000000?" for any other number, "09: in C
// keine Zahl; gemeint 9?" where a digit is 8 or 9.
std::string leadingZeroText(const std::string& typed, const LeadingZero& value, bool byte);

// What CAN advises against in read-back bytes, as a message or in code;
// the node delay is the one the reach was found for.
std::string decodeWarningText(DecodeWarning warning, double nodeDelayNs, TextFor use = TextFor::Message);

// What read-back bytes are warned of, a text a warning: what CAN advises
// against (decodeWarningText) and a sample point outside a prescribed
// window.
std::vector<std::string> decodeWarningTexts(const DecodedSetting& setting, const BusInputs& bus,
                                            TextFor use = TextFor::Message);

// A setting's register values, SJW and sampling mode on one line:
// "CANBT1 0x02 · CANBT2 0x2E · CANBT3 0x18 · SJW 2 tq · einfach
// abgetastet".
std::string canSettingLine(const CanFamily& family, const std::vector<std::uint32_t>& values,
                           const CanTiming& timing);

// What read-back values program: for a family the texts name, "sja1000:
// BTR0 0x00 · BTR1 0x1C" and its timing in lengths (familyTimingText) on
// a line of its own; for the own controller its register values "BRP 2,
// PRS 7, PHS1 4, PHS2 1, SJW 1 (2 tq), einfach abgetastet".
std::string decodedSettingText(const CanFamily& family, const std::vector<std::uint32_t>& values,
                               const CanTiming& timing);
