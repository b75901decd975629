#include "cli/options.h"

#include "cli/command.h"

#include "calc/can/choice.h"
#include "calc/can/text.h"
#include "calc/code/c_text.h"
#include "calc/core/parse_number.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
#include "calc/uart/text.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr Format kAllFormats[] = {Format::Text, Format::Csv, Format::Json, Format::C, Format::Header};

// Each option's value read, or why it is none the option takes.

std::optional<std::string> readFormat(const std::string& value, Format& format)
{
    std::string names;
    for (Format each : kAllFormats) {
        if (value == formatName(each)) {
            format = each;
            return std::nullopt;
        }
        names += (names.empty() ? "" : ", ") + std::string(formatName(each));
    }
    return formatMessage("unbekanntes Format \"%s\": erlaubt sind %s", shownArgument(value).c_str(), names.c_str());
}

std::optional<std::string> readName(const std::string& value, std::string& name)
{
    if (!isCIdentifier(value))
        return formatMessage("--name %s: kein C-Bezeichner", shownArgument(value).c_str());
    name = value;
    return std::nullopt;
}

// A length, a delay or an accuracy: a number in C notation, not below 0.
std::optional<std::string> readBusNumber(const char* option, const std::string& value, double& number)
{
    const std::string shownName = "--" + std::string(option);
    if (const std::optional<std::string> why = cNumberFault(shownName, value))
        return why;
    number = *parseCNumber(value);
    if (!validBusValue(number))
        return formatMessage("%s %s: keine Zahl ab 0", shownName.c_str(), shownArgument(value).c_str());
    return std::nullopt;
}

template <const char* option>
std::optional<std::string> readSamplePoint(const std::string& value, std::optional<SamplePointRule>& rule)
{
    const SamplePointFault fault = readSamplePointRule(value, cNotation(), rule);
    if (fault != SamplePointFault::None)
        return formatMessage("--%s %s: %s", option, shownArgument(value).c_str(),
                             samplePointFaultText(fault, cNotation()).c_str());
    return std::nullopt;
}

// A data rate: a number in C notation above 0.
std::optional<std::string> readDataRate(const std::string& value, double& rate)
{
    if (const std::optional<std::string> why = cNumberFault("--data-rate", value))
        return why;
    rate = *parseCNumber(value);
    if (!positiveFinite(rate))
        return formatMessage("--data-rate %s: keine Zahl über 0", shownArgument(value).c_str());
    return std::nullopt;
}

std::string frameNames()
{
    std::string names;
    for (const UartFrame& known : uartFrames())
        names += (names.empty() ? "" : ", ") + std::string(known.name);
    return names;
}

std::optional<std::string> readFrame(const std::string& value, UartFrame& frame)
{
    // In any case: 8n1 is 8N1.
    std::string name = value;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::optional<UartFrame> known = uartFrameNamed(name);
    if (!known)
        return formatMessage("--frame \"%s\": erlaubt sind %s", shownArgument(value).c_str(), frameNames().c_str());
    frame = *known;
    return std::nullopt;
}

std::optional<std::string> readPartner(const std::string& value, UartPartner& partner)
{
    const std::optional<UartPartner> known = uartPartnerNamed(std::string(trimmedSpace(value)));
    if (!known) {
        std::string keys;
        for (UartPartner each : uartPartners())
            keys += (keys.empty() ? "" : ", ") + uartPartnerKey(each);
        return formatMessage("--partner \"%s\": erlaubt sind %s", shownArgument(value).c_str(), keys.c_str());
    }
    partner = *known;
    return std::nullopt;
}

std::optional<std::string> readController(const std::string& value, const CanFamily*& family)
{
    family = findCanFamily(std::string(trimmedSpace(value)).c_str());
    if (!family)
        return formatMessage("--controller \"%s\": erlaubt sind %s", shownArgument(value).c_str(),
                             familyNames().c_str());
    return std::nullopt;
}

// The SJW as its register value: one digit the own controller's field
// holds.
std::optional<std::string> readSjw(const std::string& value, int& sjw)
{
    const std::string_view digit = trimmedSpace(value);
    const LengthRange values = familySjwValues(ownCanFamily());
    if (digit.size() != 1 || digit[0] < '0' + values.min || digit[0] > '0' + values.max)
        return formatMessage("--sjw \"%s\": erlaubt sind %d bis %d (der Registerwert, der Sprung ist SJW + 1 tq)",
                             shownArgument(value).c_str(), values.min, values.max);
    sjw = digit[0] - '0';
    return std::nullopt;
}

// The checks: the readers with the value dropped.
template <class Value, std::optional<std::string> (*read)(const std::string&, Value&)>
std::optional<std::string> checked(const std::string& value)
{
    Value dropped{};
    return read(value, dropped);
}

template <const char* option>
std::optional<std::string> checkedBusNumber(const std::string& value)
{
    double number = 0;
    return readBusNumber(option, value, number);
}

constexpr char kBusLengthName[] = "bus-length", kNodeDelayName[] = "node-delay",
               kClockAccuracyName[] = "clock-accuracy", kPartnerAccuracyName[] = "partner-accuracy",
               kSamplePointName[] = "sample-point", kDataSamplePointName[] = "data-sample-point",
               kAsymmetryName[] = "asymmetry";

// What a format writes, for --format's help; none where its name says it.
const char* formatNote(Format format)
{
    switch (format) {
    case Format::Text:
        return N_("(Vorgabe)");
    case Format::C:
        return N_("(die Einstellung als C)");
    case Format::Header:
        return N_("(als Header)");
    case Format::Csv:
    case Format::Json:
        break;
    }
    return nullptr;
}

// The formats the command writes (none: every command's).
std::vector<Format> formatsOf(const Command* command)
{
    if (command)
        return command->formats;
    return {std::begin(kAllFormats), std::end(kAllFormats)};
}

// "text (Vorgabe), csv oder json".
std::string formatHelp(const OptionDecl&, const Command* command)
{
    const std::vector<Format> formats = formatsOf(command);
    std::string text;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == formats.size() ? translated(" oder ") : ", ")
                + std::string(formatName(formats[i]));
        if (const char* note = formatNote(formats[i]))
            text += std::string(" ") + translated(note);
    }
    return text;
}

std::string nameHelp(const OptionDecl& option, const Command* command)
{
    if (command)
        return formatMessage(option.help, command->headerPrefix);
    // Each default with the commands it is theirs for.
    std::string defaults;
    for (const char* prefix : {ownCanFamily().registerStem, kUartHeaderPrefix}) {
        std::string names;
        for (const Command& each : commands())
            if (each.headerPrefix && std::string(each.headerPrefix) == prefix)
                names += (names.empty() ? "" : ", ") + std::string(each.name);
        defaults += (defaults.empty() ? "" : "; ") + std::string(prefix) + " (" + names + ")";
    }
    return formatMessage(option.help, defaults.c_str());
}

std::string frameHelp(const OptionDecl& option, const Command*)
{
    return formatMessage(option.help, frameNames().c_str(), defaultUartFrame().name);
}

std::string sjwHelp(const OptionDecl& option, const Command*)
{
    const LengthRange values = familySjwValues(ownCanFamily());
    return formatMessage(option.help, values.min, values.max, values.max);
}

std::string nodeDelayHelp(const OptionDecl& option, const Command*)
{
    return formatMessage(option.help, shortDecimal(kDefaultNodeDelayNs).c_str());
}

std::string noOversamplingHelp(const OptionDecl& option, const Command*)
{
    return formatMessage(option.help, kThreeSamplesUpToKbit);
}

std::string controllerHelp(const OptionDecl& option, const Command*)
{
    return formatMessage(option.help, familyNames().c_str());
}

// The value of the option given last; none where it is not given.
const std::string* lastValue(const Call& call, const OptionDecl& option)
{
    const GivenOption* given = call.last({&option});
    return given ? &given->value : nullptr;
}

} // namespace

const OptionDecl kBestOption{"best", nullptr, N_("nur die Einstellung, die zu nehmen ist"), false, nullptr, nullptr};
const OptionDecl kFormatOption{"format", "text|csv|json|c|h", nullptr, false, checked<Format, readFormat>,
                               formatHelp};
const OptionDecl kNameOption{"name", N_("PRÄFIX"), N_("Präfix der Namen im Header (Vorgabe %s)"), false,
                             checked<std::string, readName>, nameHelp};
const OptionDecl kFrameOption{"frame", N_("RAHMEN"), N_("UART-Rahmen: %s (Vorgabe %s)"), false,
                              checked<UartFrame, readFrame>, frameHelp};
const OptionDecl kPartnerOption{
    "partner", "16|8|same",
    N_("Abtastungen je Bit des Empfängers am anderen Ende: 16 (Vorgabe), 8 oder same (wie diese Seite)"), false,
    checked<UartPartner, readPartner>, nullptr};
const OptionDecl kPartnerAccuracyOption{
    kPartnerAccuracyName, N_("PROZENT"),
    N_("Taktgenauigkeit des anderen Endes in ± %: diese Seite trägt, was sie vom Spielraum der Verbindung "
       "lässt (Vorgabe: so genau wie diese Seite, jede trägt die Hälfte)"),
    false, checkedBusNumber<kPartnerAccuracyName>, nullptr};
const OptionDecl kSjwOption{"sjw", "N",
                            N_("Synchronisationssprungweite als Registerwert %d bis %d für jede Zeile, der Sprung "
                               "ist SJW + 1 tq (Vorgabe: je Zeile min(%d, PHS2))"),
                            false, checked<int, readSjw>, sjwHelp};
const OptionDecl kOversamplingOption{"oversampling", nullptr, N_("dreifache Abtastung für jede Zeile"), false,
                                     nullptr, nullptr};
const OptionDecl kNoOversamplingOption{
    "no-oversampling", nullptr,
    N_("einfache Abtastung für jede Zeile (Vorgabe: dreifach bei BRP > 0 bis %d kbit/s, sonst einfach)"), false,
    nullptr, noOversamplingHelp};
const OptionDecl kBusLengthOption{
    kBusLengthName, "M", N_("Länge des Busses in m: nur Einstellungen, deren Propagationssegment ihn abdeckt"),
    false, checkedBusNumber<kBusLengthName>, nullptr};
const OptionDecl kNodeDelayOption{kNodeDelayName, "NS", N_("Schleifenverzögerung eines Knotens in ns (Vorgabe %s)"),
                                  false, checkedBusNumber<kNodeDelayName>, nodeDelayHelp};
const OptionDecl kClockAccuracyOption{
    kClockAccuracyName, N_("PROZENT"),
    N_("Taktgenauigkeit in ± %: nur Einstellungen, deren Toleranz Ratenfehler plus Genauigkeit trägt"), false,
    checkedBusNumber<kClockAccuracyName>, nullptr};
const OptionDecl kSamplePointOption{
    kSamplePointName, N_("PROZENT"),
    N_("vorgegebener Abtastpunkt in %: ein Ziel (87.5) oder ein Fenster (80-85), in das jede Wahl fällt"), false,
    checked<std::optional<SamplePointRule>, readSamplePoint<kSamplePointName>>, nullptr};
const OptionDecl kDataRateOption{
    "data-rate", N_("KBIT"),
    N_("Bitrate der Datenphase in kbit/s, mindestens die der Arbitrationsphase: eine CAN-FD-Einstellung eines "
       "FD-Controllers"),
    false, checked<double, readDataRate>, nullptr};
const OptionDecl kAsymmetryOption{
    kAsymmetryName, "NS",
    N_("Bitasymmetrie am Empfänger in ns: so viel kürzer kommt ein rezessives Bit nach einem dominanten an "
       "(Vorgabe: die Grenzen von ISO 11898-2 zur Datenrate)"),
    false, checkedBusNumber<kAsymmetryName>, nullptr};
const OptionDecl kDataSamplePointOption{
    kDataSamplePointName, N_("PROZENT"),
    N_("vorgegebener Abtastpunkt der Datenphase in %: ein Ziel oder ein Fenster (Vorgabe 80)"), false,
    checked<std::optional<SamplePointRule>, readSamplePoint<kDataSamplePointName>>, nullptr};
const OptionDecl kControllerOption{"controller", N_("NAME"),
                                   N_("der CAN-Controller: %s (Vorgabe: der eigene, canbt; varnolt-calc controllers)"),
                                   false, checked<const CanFamily*, readController>, controllerHelp};
const OptionDecl kNodeOption{"node", N_("NAME=TAKT[@CONTROLLER][=W1,W2,...]"),
                             N_("ein Knoten des Netzes mit seinem Controller (Vorgabe canbt), mit den Registerwerten "
                                "eines Knotens, dessen Firmware bleibt; einmal je Knoten"),
                             true, nullptr, nullptr};
const OptionDecl kCanFrameOption{
    "can-frame", N_("KENNUNG#DATEN"),
    N_("der Rahmen, den prove außer den festen Stimuli sendet: Kennung bis 0x7FF, bis zu acht Bytes "
       "hexadezimal (Vorgabe 123#DEADBEEF01234567); mit --data-rate auch ein FD-Rahmen, KENNUNG##FLAGS DATEN "
       "(Flags 1 BRS, 2 ESI; 0 bis 8, 12, 16, 20, 24, 32, 48 oder 64 Bytes; Vorgabe 123##1 und 64 Bytes)"),
    false, nullptr, nullptr};
const OptionDecl kHelpOption{"help", nullptr, N_("diese Hilfe, nach einem Befehl die des Befehls"), false, nullptr,
                             nullptr};
const OptionDecl kVersionOption{"version", nullptr, N_("die Version"), false, nullptr, nullptr};

const std::vector<const OptionDecl*>& allOptions()
{
    static const std::vector<const OptionDecl*> options = {
        &kBestOption,       &kFormatOption,          &kNameOption,         &kFrameOption,
        &kPartnerOption,    &kPartnerAccuracyOption, &kSjwOption,          &kOversamplingOption,
        &kNoOversamplingOption, &kBusLengthOption,   &kNodeDelayOption,    &kClockAccuracyOption,
        &kSamplePointOption, &kDataRateOption,      &kDataSamplePointOption, &kAsymmetryOption, &kControllerOption,
        &kNodeOption,        &kCanFrameOption,
        &kHelpOption,       &kVersionOption};
    return options;
}

const GivenOption* Call::last(std::initializer_list<const OptionDecl*> of) const
{
    for (auto at = options.rbegin(); at != options.rend(); ++at)
        if (std::find(of.begin(), of.end(), at->option) != of.end())
            return &*at;
    return nullptr;
}

std::vector<std::string> Call::all(const OptionDecl& option) const
{
    std::vector<std::string> values;
    for (const GivenOption& given : options)
        if (given.option == &option)
            values.push_back(given.value);
    return values;
}

const char* formatName(Format format)
{
    switch (format) {
    case Format::Text:
        return "text";
    case Format::Csv:
        return "csv";
    case Format::Json:
        return "json";
    case Format::C:
        return "c";
    case Format::Header:
        return "h";
    }
    return "";
}

// Each value was checked as it was given: reading it again cannot fail.

bool bestOf(const Call& call)
{
    return call.last({&kBestOption}) != nullptr;
}

Format formatOf(const Call& call)
{
    Format format = Format::Text;
    if (const std::string* value = lastValue(call, kFormatOption))
        readFormat(*value, format);
    return format;
}

std::string nameOf(const Call& call)
{
    std::string name;
    if (const std::string* value = lastValue(call, kNameOption))
        readName(*value, name);
    return name;
}

BusInputs busOf(const Call& call)
{
    BusInputs bus;
    double number = 0;
    if (const std::string* value = lastValue(call, kBusLengthOption); value && !readBusNumber("", *value, number))
        bus.lengthM = number;
    if (const std::string* value = lastValue(call, kNodeDelayOption); value && !readBusNumber("", *value, number))
        bus.nodeDelayNs = number;
    if (const std::string* value = lastValue(call, kClockAccuracyOption);
        value && !readBusNumber("", *value, number))
        bus.clockAccuracyPercent = number;
    if (const std::string* value = lastValue(call, kSamplePointOption))
        readSamplePoint<kSamplePointName>(*value, bus.samplePoint);
    return bus;
}

std::optional<double> dataRateOf(const Call& call)
{
    double rate = 0;
    if (const std::string* value = lastValue(call, kDataRateOption); value && !readDataRate(*value, rate))
        return rate;
    return std::nullopt;
}

std::optional<double> asymmetryOf(const Call& call)
{
    double number = 0;
    if (const std::string* value = lastValue(call, kAsymmetryOption); value && !readBusNumber("", *value, number))
        return number;
    return std::nullopt;
}

std::optional<SamplePointRule> dataSamplePointOf(const Call& call)
{
    std::optional<SamplePointRule> rule;
    if (const std::string* value = lastValue(call, kDataSamplePointOption))
        readSamplePoint<kDataSamplePointName>(*value, rule);
    return rule;
}

UartFrame frameOf(const Call& call)
{
    UartFrame frame = defaultUartFrame();
    if (const std::string* value = lastValue(call, kFrameOption))
        readFrame(*value, frame);
    return frame;
}

UartPartner partnerOf(const Call& call)
{
    UartPartner partner = UartPartner::Samples16;
    if (const std::string* value = lastValue(call, kPartnerOption))
        readPartner(*value, partner);
    return partner;
}

std::optional<double> partnerAccuracyOf(const Call& call)
{
    double number = 0;
    if (const std::string* value = lastValue(call, kPartnerAccuracyOption);
        value && !readBusNumber("", *value, number))
        return number;
    return std::nullopt;
}

std::optional<int> sjwOf(const Call& call)
{
    int sjw = 0;
    if (const std::string* value = lastValue(call, kSjwOption); value && !readSjw(*value, sjw))
        return sjw;
    return std::nullopt;
}

std::optional<bool> oversamplingOf(const Call& call)
{
    if (const GivenOption* given = call.last({&kOversamplingOption, &kNoOversamplingOption}))
        return given->option == &kOversamplingOption;
    return std::nullopt;
}

const CanFamily* familyOf(const Call& call)
{
    const CanFamily* family = nullptr;
    if (const std::string* value = lastValue(call, kControllerOption))
        readController(*value, family);
    return family;
}

std::vector<std::string> nodesOf(const Call& call)
{
    return call.all(kNodeOption);
}

std::optional<std::string> canFrameOf(const Call& call)
{
    if (const std::string* value = lastValue(call, kCanFrameOption))
        return *value;
    return std::nullopt;
}
