// varnolt-calc: the window's searches for scripts and firmware builds.
// The same rows in the same order with the same figures as the window,
// as text, csv, json, or the setting to use as C or as a header.
//
// Each command is declared once in the table below: its operands, the
// options it takes and the formats it writes. The usage text, each
// command's help and the refusal of an option a command does not take
// follow from it.

#include "invocation.h"

#include "calc/can/bus.h"
#include "calc/can/choice.h"
#include "calc/can/text.h"
#include "calc/code/c_text.h"
#include "calc/core/locale_setup.h"
#include "calc/core/parse_number.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
#include "calc/uart/text.h"
#include "calc/uart/tolerance.h"
#include "varnolt_version.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <stdio_ext.h>
#include <string>
#include <vector>

namespace {


// The long options, "--name value" or "--name=value".
enum class Option {
    Help,
    Version,
    Best,
    Format,
    Name,
    Frame,
    Partner,
    PartnerAccuracy,
    Sjw,
    Oversampling,
    NoOversampling,
    BusLength,
    NodeDelay,
    ClockAccuracy,
    SamplePoint,
    Node,
    Controller,
    CanFrame
};

struct OptionEntry {
    const char* name;
    Option option;
    const char* value;  // the value's name in the usage text; none for a flag
    const char* help;   // untranslated
    bool repeatable = false;  // given once for each of several values
};

// In the order the usage text lists them.
const std::vector<OptionEntry>& optionEntries()
{
    static const std::vector<OptionEntry> entries = {
        {"best", Option::Best, nullptr, N_("nur die Einstellung, die zu nehmen ist")},
        {"format", Option::Format, "text|csv|json|c|h", nullptr},
        {"name", Option::Name, N_("PRÄFIX"), N_("Präfix der Namen im Header (Vorgabe %s)")},
        {"frame", Option::Frame, N_("RAHMEN"), N_("UART-Rahmen: %s (Vorgabe %s)")},
        {"partner", Option::Partner, "16|8|same",
         N_("Abtastungen je Bit des Empfängers am anderen Ende: 16 (Vorgabe), 8 oder same (wie diese Seite)")},
        {"partner-accuracy", Option::PartnerAccuracy, N_("PROZENT"),
         N_("Taktgenauigkeit des anderen Endes in ± %: diese Seite trägt, was sie vom Spielraum der Verbindung "
            "lässt (Vorgabe: so genau wie diese Seite, jede trägt die Hälfte)")},
        {"sjw", Option::Sjw, "N",
         N_("Synchronisationssprungweite als Registerwert %d bis %d für jede Zeile, der Sprung ist SJW + 1 tq "
            "(Vorgabe: je Zeile min(%d, PHS2))")},
        {"oversampling", Option::Oversampling, nullptr, N_("dreifache Abtastung für jede Zeile")},
        {"no-oversampling", Option::NoOversampling, nullptr,
         N_("einfache Abtastung für jede Zeile (Vorgabe: dreifach bei BRP > 0 bis %d kbit/s, sonst einfach)")},
        {"bus-length", Option::BusLength, "M",
         N_("Länge des Busses in m: nur Einstellungen, deren Propagationssegment ihn abdeckt")},
        {"node-delay", Option::NodeDelay, "NS", N_("Schleifenverzögerung eines Knotens in ns (Vorgabe %s)")},
        {"clock-accuracy", Option::ClockAccuracy, N_("PROZENT"),
         N_("Taktgenauigkeit in ± %: nur Einstellungen, deren Toleranz Ratenfehler plus Genauigkeit trägt")},
        {"sample-point", Option::SamplePoint, N_("PROZENT"),
         N_("vorgegebener Abtastpunkt in %: ein Ziel (87.5) oder ein Fenster (80-85), in das jede Wahl fällt")},
        {"controller", Option::Controller, N_("NAME"),
         N_("der CAN-Controller: %s (Vorgabe: der eigene, canbt; varnolt-calc controllers)")},
        {"node", Option::Node, N_("NAME=TAKT[@CONTROLLER][=W1,W2,...]"),
         N_("ein Knoten des Netzes mit seinem Controller (Vorgabe canbt), mit den Registerwerten eines Knotens, "
            "dessen Firmware bleibt; einmal je Knoten"),
         true},
        {"can-frame", Option::CanFrame, N_("KENNUNG#DATEN"),
         N_("der Rahmen, den prove außer den festen Stimuli sendet: Kennung bis 0x7FF, bis zu acht Bytes "
            "hexadezimal (Vorgabe 123#DEADBEEF01234567)")},
        {"help", Option::Help, nullptr, N_("diese Hilfe, nach einem Befehl die des Befehls")},
        {"version", Option::Version, nullptr, N_("die Version")},
    };
    return entries;
}

struct Operand {
    const char* name;  // untranslated
    bool number;       // read in the locale's notation into Invocation::numbers
};

struct Command {
    const char* name;
    std::vector<Operand> operands;
    const char* summary;                // untranslated
    std::vector<Option> options;
    std::vector<Format> formats;
    int (*run)(const Invocation& call);
    std::vector<Option> required = {};  // of the options, those that must be given
    const char* headerPrefix = nullptr;  // --name's default; none where it takes no --name
    // After the first operand, one value a register of --controller's
    // family (the own controller's: the operands listed).
    bool registerOperands = false;
};

constexpr Format kAllFormats[] = {Format::Text, Format::Csv, Format::Json, Format::C, Format::Header};

const std::vector<Command>& commands()
{
    const std::vector<Format> all(std::begin(kAllFormats), std::end(kAllFormats));
    static const std::vector<Command> table = {
        {"uart", {{N_("TAKT"), true}, {N_("RATE"), true}},
         N_("Alle UART-Einstellungen (BTR, BRR) zum CPU-Takt TAKT (Hz) und der Rate RATE (bit/s), in "
            "Fehlerreihenfolge."),
         {Option::Frame, Option::Partner, Option::PartnerAccuracy, Option::ClockAccuracy, Option::Best,
          Option::Format, Option::Name},
         all,
         runUart, {},
         kUartHeaderPrefix},
        {"can", {{N_("TAKT"), true}, {N_("KBIT"), true}},
         N_("Alle CAN-Einstellungen (BRP, PRS, PHS1, PHS2) zum CPU-Takt TAKT (Hz) und der Rate KBIT "
            "(kbit/s), in Fehlerreihenfolge, mit ihren Registerbytes; mit --controller die des Controllers "
            "in Zeitquanten zu seinem Takt, mit seinen Registerwerten."),
         {Option::Controller, Option::Sjw, Option::Oversampling, Option::NoOversampling, Option::BusLength,
          Option::NodeDelay, Option::ClockAccuracy, Option::SamplePoint, Option::Best, Option::Format, Option::Name},
         all, runCan, {}, kCanHeaderPrefix},
        {"decode", {{N_("TAKT"), true}, {"CANBT1", false}, {"CANBT2", false}, {"CANBT3", false}},
         N_("Liest Registerbytes (0x1E oder 30) zurück in ihre Einstellung; mit --controller die Werte der "
            "Register des Controllers, einer je Register."),
         {Option::Controller, Option::NodeDelay, Option::SamplePoint, Option::Format, Option::Name}, all, runDecode,
         {}, kCanHeaderPrefix, true},
        {"network", {{N_("KBIT"), true}},
         N_("Plant eine Einstellung je Knoten eines Netzes, feste Knoten mit ihren Registerwerten."),
         {Option::Node, Option::BusLength, Option::NodeDelay, Option::ClockAccuracy, Option::SamplePoint,
          Option::Format},
         all, runNetwork, {Option::Node}},
        {"prove", {{N_("KBIT"), true}},
         N_("Plant wie network und prüft den Plan Bit für Bit auf dem Bus: die Reserve jedes Knotens, der "
            "größte Taktfehler und der längste Bus, bei denen jedes Bit richtig gelesen wird."),
         {Option::Node, Option::BusLength, Option::NodeDelay, Option::ClockAccuracy, Option::SamplePoint,
          Option::CanFrame, Option::Format},
         {Format::Text, Format::Csv, Format::Json}, runProve, {Option::Node}},
        {"controllers", {},
         N_("Die CAN-Controller, die can, decode und network kennen: Name, Takt, Register, Grenzen der Felder."),
         {Option::Format}, {Format::Text, Format::Json}, runControllers},
    };
    return table;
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

// "text|csv|json", the value --format takes.
std::string formatValues(const Command* command)
{
    std::string names;
    for (Format format : formatsOf(command))
        names += (names.empty() ? "" : "|") + std::string(formatName(format));
    return names;
}

// "text (Vorgabe), csv oder json".
std::string formatHelp(const Command* command)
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

const OptionEntry& entryOf(Option option)
{
    return *std::find_if(optionEntries().begin(), optionEntries().end(),
                         [option](const OptionEntry& entry) { return entry.option == option; });
}

// An option's help, its numbers from the constants they state; for the
// command (none: all of them).
std::string optionHelp(const OptionEntry& entry, const Command* command)
{
    switch (entry.option) {
    case Option::Name: {
        if (command)
            return formatMessage(entry.help, command->headerPrefix);
        // Each default with the commands it is theirs for.
        std::string defaults;
        for (const char* prefix : {kCanHeaderPrefix, kUartHeaderPrefix}) {
            std::string names;
            for (const Command& each : commands())
                if (each.headerPrefix && std::string(each.headerPrefix) == prefix)
                    names += (names.empty() ? "" : ", ") + std::string(each.name);
            defaults += (defaults.empty() ? "" : "; ") + std::string(prefix) + " (" + names + ")";
        }
        return formatMessage(entry.help, defaults.c_str());
    }
    case Option::Frame: {
        std::string names;
        for (const UartFrame& frame : uartFrames())
            names += (names.empty() ? "" : ", ") + std::string(frame.name);
        return formatMessage(entry.help, names.c_str(), defaultUartFrame().name);
    }
    case Option::Sjw:
        return formatMessage(entry.help, familySjwValues(ownCanFamily()).min, familySjwValues(ownCanFamily()).max,
                             familySjwValues(ownCanFamily()).max);
    case Option::NodeDelay:
        return formatMessage(entry.help, shortDecimal(kDefaultNodeDelayNs).c_str());
    case Option::NoOversampling:
        return formatMessage(entry.help, kThreeSamplesUpToKbit);
    case Option::Controller:
        return formatMessage(entry.help, familyNames().c_str());
    case Option::Format:
        return formatHelp(command);
    default:
        return translated(entry.help);
    }
}

// The text in lines of at most 79 columns (counted in bytes, so a line
// with umlauts ends a little earlier), each after indent spaces.
std::string wrapped(const std::string& text, std::size_t indent)
{
    std::string result, line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && indent + line.size() + 1 + word.size() > 79) {
            result += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return result + std::string(indent, ' ') + line + "\n";
}

// "--sjw N"; --format with the formats of the command (none: of all).
std::string optionUsage(const OptionEntry& entry, const Command* command)
{
    if (entry.option == Option::Format)
        return "--" + std::string(entry.name) + " " + formatValues(command);
    return "--" + std::string(entry.name) + (entry.value ? std::string(" ") + translated(entry.value) : "");
}

bool requiredBy(const Command& command, Option option)
{
    return std::find(command.required.begin(), command.required.end(), option) != command.required.end();
}

// "  varnolt-calc can TAKT KBIT [--sjw N] ...", wrapped under the operands:
// an option the command needs without brackets, one given once for each
// of several values with "...".
std::string commandLine(const Command& command)
{
    std::string line = "  varnolt-calc " + std::string(command.name);
    for (const Operand& operand : command.operands)
        line += std::string(" ") + translated(operand.name);
    const std::size_t indent = 19;
    std::size_t lineStart = 0;
    for (Option option : command.options) {
        const OptionEntry& entry = entryOf(option);
        const std::string usage = optionUsage(entry, &command);
        const std::string item = " " + (requiredBy(command, option) ? usage : "[" + usage + "]")
                                 + (entry.repeatable ? "..." : "");
        if (line.size() - lineStart + item.size() > 79) {
            line += "\n";
            lineStart = line.size();
            line += std::string(indent - 1, ' ');
        }
        line += item;
    }
    return line + "\n";
}

std::string optionLines(const std::vector<Option>& options, const Command* command)
{
    std::string text;
    for (Option option : options) {
        const OptionEntry& entry = entryOf(option);
        text += "  " + optionUsage(entry, command) + "\n" + wrapped(optionHelp(entry, command), 6);
    }
    return text;
}

std::string commonText()
{
    return wrapped(translated("Zahlen in C-Schreibweise, unter jedem Locale (16000000, 0.3, 1e6). Optionen "
                           "auch als --option=Wert; nach -- ist jedes Argument ein Operand."),
                   0)
           + "\n"
           + wrapped(translated("Exit-Status: 0 ausgegeben, 1 keine Einstellung (oder keine, die die Register "
                             "nehmen), ein Plan, der seine Regeln bricht, oder ein falsch gelesenes Bit, 2 "
                             "falscher Aufruf, 3 Ausgabe fehlgeschlagen."),
                     0);
}

std::string usageText()
{
    std::string text = std::string(translated("Aufruf:")) + "\n";
    for (const Command& command : commands())
        text += commandLine(command);
    text += "  varnolt-calc --help | --version\n\n";
    for (const Command& command : commands())
        text += wrapped(std::string(command.name) + ": " + translated(command.summary), 0);
    text += "\n";
    std::vector<Option> all;
    for (const OptionEntry& entry : optionEntries())
        all.push_back(entry.option);
    return text + optionLines(all, nullptr) + "\n" + commonText();
}

std::string commandHelp(const Command& command)
{
    std::string text = std::string(translated("Aufruf:")) + "\n" + commandLine(command) + "\n"
                       + wrapped(translated(command.summary), 0) + "\n" + optionLines(command.options, &command);
    std::string formats;
    for (Format format : command.formats)
        formats += (formats.empty() ? "" : ", ") + std::string(formatName(format));
    return text + "\n" + formatMessage("Formate: %s", formats.c_str()) + "\n\n" + commonText();
}

const Command* commandNamed(const std::string& name)
{
    for (const Command& command : commands())
        if (name == command.name)
            return &command;
    return nullptr;
}

std::string commandNames()
{
    std::string names;
    const std::vector<Command>& all = commands();
    for (std::size_t i = 0; i < all.size(); ++i)
        names += (i == 0 ? "" : i + 1 == all.size() ? translated(" oder ") : ", ") + std::string(all[i].name);
    return names;
}

// Reads an option's value into the call; the message where it is wrong.
std::optional<std::string> readOption(const OptionEntry& entry, const std::string& value, Invocation& call)
{
    const std::string shownName = "--" + std::string(entry.name);
    switch (entry.option) {
    case Option::Help:
    case Option::Version:
        break;
    case Option::Best:
        call.best = true;
        break;
    case Option::Oversampling:
    case Option::NoOversampling:
        call.oversampling = entry.option == Option::Oversampling;
        break;
    case Option::Format: {
        std::string names;
        for (Format format : kAllFormats) {
            if (value == formatName(format)) {
                call.format = format;
                return std::nullopt;
            }
            names += (names.empty() ? "" : ", ") + std::string(formatName(format));
        }
        return formatMessage("unbekanntes Format \"%s\": erlaubt sind %s", shownArgument(value).c_str(),
                             names.c_str());
    }
    case Option::Name:
        if (!isCIdentifier(value))
            return formatMessage("--name %s: kein C-Bezeichner", shownArgument(value).c_str());
        call.name = value;
        break;
    case Option::BusLength:
    case Option::NodeDelay:
    case Option::ClockAccuracy:
    case Option::PartnerAccuracy: {
        if (const std::optional<std::string> why = cNumberFault(shownName, value))
            return why;
        const double number = *parseCNumber(value);
        if (!validBusValue(number))
            return formatMessage("%s %s: keine Zahl ab 0", shownName.c_str(), shownArgument(value).c_str());
        if (entry.option == Option::BusLength)
            call.bus.lengthM = number;
        else if (entry.option == Option::NodeDelay)
            call.bus.nodeDelayNs = number;
        else if (entry.option == Option::PartnerAccuracy)
            call.partnerAccuracyPercent = number;
        else
            call.bus.clockAccuracyPercent = number;
        break;
    }
    case Option::SamplePoint: {
        const SamplePointFault fault = readSamplePointRule(value, cNotation(), call.bus.samplePoint);
        if (fault != SamplePointFault::None)
            return formatMessage("--sample-point %s: %s", shownArgument(value).c_str(),
                                 samplePointFaultText(fault, cNotation()).c_str());
        break;
    }
    case Option::Frame: {
        // In any case: 8n1 is 8N1.
        std::string name = value;
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::optional<UartFrame> frame = uartFrameNamed(name);
        if (!frame) {
            std::string names;
            for (const UartFrame& known : uartFrames())
                names += (names.empty() ? "" : ", ") + std::string(known.name);
            return formatMessage("--frame \"%s\": erlaubt sind %s", shownArgument(value).c_str(), names.c_str());
        }
        call.frame = *frame;
        break;
    }
    case Option::Partner: {
        const std::optional<UartPartner> partner = uartPartnerNamed(std::string(trimmedSpace(value)));
        if (!partner) {
            std::string keys;
            for (UartPartner known : uartPartners())
                keys += (keys.empty() ? "" : ", ") + uartPartnerKey(known);
            return formatMessage("--partner \"%s\": erlaubt sind %s", shownArgument(value).c_str(), keys.c_str());
        }
        call.partner = *partner;
        break;
    }
    case Option::Node:
        call.nodes.push_back(value);
        break;
    case Option::CanFrame:
        call.canFrame = value;
        break;
    case Option::Controller:
        call.family = findCanFamily(std::string(trimmedSpace(value)).c_str());
        if (!call.family)
            return formatMessage("--controller \"%s\": erlaubt sind %s", shownArgument(value).c_str(),
                                 familyNames().c_str());
        break;
    case Option::Sjw: {
        const std::string_view digit = trimmedSpace(value);
        const LengthRange values = familySjwValues(ownCanFamily());
        if (digit.size() != 1 || digit[0] < '0' + values.min || digit[0] > '0' + values.max)
            return formatMessage("--sjw \"%s\": erlaubt sind %d bis %d (der Registerwert, der Sprung ist SJW + 1 tq)",
                                 shownArgument(value).c_str(), values.min, values.max);
        call.sjw = digit[0] - '0';
        break;
    }
    }
    return std::nullopt;
}

// Whether one edit (a letter added, dropped, changed, or two swapped)
// makes a of b.
bool oneEditApart(const std::string& a, const std::string& b)
{
    if (a == b)
        return false;
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    if (longer.size() - shorter.size() > 1)
        return false;
    std::size_t at = 0;
    while (at < shorter.size() && shorter[at] == longer[at])
        ++at;
    if (shorter.size() == longer.size())
        return shorter.compare(at + 1, std::string::npos, longer, at + 1, std::string::npos) == 0
               || (at + 1 < shorter.size() && shorter[at] == longer[at + 1] && shorter[at + 1] == longer[at]
                   && shorter.compare(at + 2, std::string::npos, longer, at + 2, std::string::npos) == 0);
    return shorter.compare(at, std::string::npos, longer, at + 1, std::string::npos) == 0;
}

// The option a mistyped name means: the one a single edit away, or the
// only one it is the start of. Abbreviations are not taken as options.
const OptionEntry* meantOption(const std::string& name)
{
    const OptionEntry* meant = nullptr;
    int candidates = 0;
    for (const OptionEntry& entry : optionEntries())
        if (oneEditApart(name, entry.name) || (!name.empty() && std::string(entry.name).rfind(name, 0) == 0)) {
            meant = &entry;
            ++candidates;
        }
    return candidates == 1 ? meant : nullptr;
}

// "unbekannte Option --bus; gemeint --bus-length?"
std::string unknownOptionText(const std::string& arg, const std::string& name)
{
    if (const OptionEntry* meant = meantOption(name))
        return formatMessage("unbekannte Option %s; gemeint --%s?", shownArgument(arg).c_str(), meant->name);
    return formatMessage("unbekannte Option %s (varnolt-calc --help)", shownArgument(arg).c_str());
}

int run(int argc, char** argv)
{
    Invocation call;
    std::vector<std::string> operands;
    std::vector<Option> given;
    bool help = false;
    // Options and operands in any order, options in their long form only:
    // a negative number ("-16000000") is an operand, and after "--" every
    // argument is.
    bool onlyOperands = false;
    for (int i = 1; i < argc && !help; ++i) {
        const std::string arg = argv[i];
        // A short option is none ("-b"); a negative number is an operand.
        if (!onlyOperands && arg.size() > 1 && arg[0] == '-' && arg[1] != '-'
            && std::isalpha(static_cast<unsigned char>(arg[1])) && !parseCNumber(arg)) {
            const OptionEntry* meant = meantOption(arg.substr(1));
            return usageError(meant ? formatMessage("%s: keine Option, nur lange wie --%s", shownArgument(arg).c_str(),
                                                    meant->name)
                                    : formatMessage("%s: keine Option, nur lange wie --best (varnolt-calc --help)",
                                                    shownArgument(arg).c_str()));
        }
        if (onlyOperands || arg.rfind("--", 0) != 0) {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyOperands = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const auto known = std::find_if(optionEntries().begin(), optionEntries().end(),
                                        [&](const OptionEntry& entry) { return name == entry.name; });
        if (known == optionEntries().end())
            return usageError(unknownOptionText(arg, name));
        const std::string shownName = "--" + name;
        if (!known->value && equals != std::string::npos)
            return usageError(formatMessage("%s nimmt keinen Wert", shownName.c_str()));
        std::string value;
        if (known->value) {
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return usageError(formatMessage("%s braucht einen Wert", shownName.c_str()));
            // Leaving an option out says none; an empty value says nothing.
            if (trimmedSpace(value).empty())
                return usageError(formatMessage("%s braucht einen Wert, nicht \"%s\"", shownName.c_str(),
                                                shownArgument(value).c_str()));
        }
        if (known->option == Option::Version) {
            std::puts("varnolt-calc " VARNOLT_VERSION);
            return kPrinted;
        }
        help = known->option == Option::Help;
        if (const std::optional<std::string> wrong = readOption(*known, value, call))
            return usageError(*wrong);
        given.push_back(known->option);
    }
    const Command* command = operands.empty() ? nullptr : commandNamed(operands.front());
    if (help) {
        std::fputs((command ? commandHelp(*command) : usageText()).c_str(), stdout);
        return kPrinted;
    }
    if (operands.empty())
        return usageError(formatMessage("%s fehlt (varnolt-calc --help)", commandNames().c_str()));
    if (!command)
        return usageError(formatMessage("unbekannter Befehl %s: %s (varnolt-calc --help)",
                                        shownArgument(operands.front()).c_str(), commandNames().c_str()));
    // Each option where it means something.
    for (Option option : given)
        if (std::find(command->options.begin(), command->options.end(), option) == command->options.end())
            return usageError(
                formatMessage("--%s gilt nicht für %s", entryOf(option).name, command->name));
    if (std::find(command->formats.begin(), command->formats.end(), call.format) == command->formats.end())
        return usageError(
            formatMessage("--format %s gilt nicht für %s", formatName(call.format), command->name));
    if (!call.name.empty() && call.format != Format::Header)
        return usageError(translated("--name gilt nur für --format h"));
    for (Option option : command->required)
        if (std::find(given.begin(), given.end(), option) == given.end())
            return usageError(formatMessage("--%s erwartet (varnolt-calc %s --help)", entryOf(option).name,
                                            command->name));
    call.operands.assign(operands.begin() + 1, operands.end());
    std::vector<Operand> expected = command->operands;
    if (command->registerOperands && call.family) {
        expected.resize(1);
        for (const FamilyRegister& reg : call.family->registers)
            expected.push_back({reg.name, false});
    }
    if (call.operands.size() != expected.size()) {
        std::string names;
        for (std::size_t i = 0; i < expected.size(); ++i)
            names += (i == 0 ? "" : i + 1 == expected.size() ? translated(" und ") : ", ")
                     + std::string(translated(expected[i].name));
        return usageError(names.empty() ? formatMessage("keine Operanden erwartet (varnolt-calc %s --help)",
                                                        command->name)
                                        : formatMessage("%s erwartet (varnolt-calc %s --help)", names.c_str(),
                                                        command->name));
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!expected[i].number)
            continue;
        if (const std::optional<std::string> why = cNumberFault(translated(expected[i].name), call.operands[i]))
            return usageError(*why);
        call.numbers.push_back(*parseCNumber(call.operands[i]));
    }
    return command->run(call);
}

// Whether everything written to the stream reached its file, as coreutils
// checks it at exit: no error on the stream, and closing it flushed the
// rest; a stream that was closed from the start is no error where nothing
// was to be written to it. The reason where it did not.
std::optional<std::string> closeFailure(std::FILE* stream)
{
    const bool pending = __fpending(stream) != 0;
    const bool failed = std::ferror(stream);
    errno = 0;
    const bool closeFailed = std::fclose(stream) != 0;
    if (failed || (closeFailed && (pending || errno != EBADF)))
        return std::strerror(errno ? errno : EIO);
    return std::nullopt;
}

} // namespace

std::string familyNames()
{
    std::string names;
    for (const CanFamily& family : canFamilies())
        names += (names.empty() ? "" : ", ") + std::string(family.name);
    return names;
}

std::string notACNumber(const std::string& what, const std::string& argument)
{
    const std::optional<double> inLocale = parseLocaleNumber(argument);
    if (inLocale && std::isfinite(*inLocale))
        return formatMessage("%s \"%s\" ist keine Zahl in C-Schreibweise: %s", what.c_str(),
                             shownArgument(argument).c_str(), shortestNumberC(*inLocale).c_str());
    return formatMessage("%s \"%s\" ist keine Zahl in C-Schreibweise wie 16000000, 0.3 oder 1e6", what.c_str(),
                         shownArgument(argument).c_str());
}

std::optional<std::string> cNumberFault(const std::string& what, const std::string& argument, bool byte)
{
    if (const std::optional<LeadingZero> value = leadingZeroInteger(argument))
        return what + " " + leadingZeroText(std::string(trimmedSpace(argument)), *value, byte);
    if (!parseCNumber(argument))
        return notACNumber(what, argument);
    return std::nullopt;
}

std::string clockFault(const std::string& argument)
{
    return formatMessage("%s \"%s\" ist kein Takt ab %s Hz", translated("TAKT"), shownArgument(argument).c_str(),
                         shortDecimal(kClockMinHz).c_str());
}

std::string rateFault(const char* operand, const std::string& argument)
{
    return formatMessage("%s \"%s\" ist keine Zahl über 0", translated(operand), shownArgument(argument).c_str());
}

namespace {

// The UTF-8 text in the character set of the locale's LC_CTYPE, what it
// cannot hold transliterated; as it is under UTF-8, where the set is not
// known, and under C and POSIX, whose ASCII a build's log takes UTF-8 in
// as ever (transliterated, "für" would read "f?r").
std::string inLocaleCodeset(const std::string& text)
{
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968")
        return text;
    const iconv_t convert = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
    if (convert == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string converted(4 * text.size() + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = converted.data();
    std::size_t outLeft = converted.size();
    const std::size_t result = iconv(convert, &in, &inLeft, &out, &outLeft);
    iconv_close(convert);
    if (result == static_cast<std::size_t>(-1))
        return text;
    converted.resize(converted.size() - outLeft);
    return converted;
}

} // namespace

void printMessage(const std::string& text)
{
    // What a person reads, in the terminal's character set; stdout's
    // formats stay the same bytes everywhere.
    std::fprintf(stderr, "varnolt-calc: %s\n", inLocaleCodeset(text).c_str());
}

int usageError(const std::string& message)
{
    printMessage(message);
    return kUsage;
}

std::string shownArgument(const std::string& text)
{
    constexpr std::size_t kShown = 40;
    std::string shown;
    std::size_t characters = 0, at = 0;
    while (at < text.size() && characters < kShown) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xC2 && byte < 0xE0 ? 2
                                           : byte >= 0xE0 && byte < 0xF0   ? 3
                                           : byte >= 0xF0 && byte < 0xF5   ? 4
                                                                           : 0;
        for (std::size_t i = 1; i < length; ++i)
            if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
                length = 0;
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
            length = 1;
        } else {
            shown.append(text, at, length);
        }
        at += length;
        ++characters;
    }
    if (at < text.size())
        shown += "…";
    return shown;
}

int main(int argc, char** argv)
{
    useEnvironmentLocale();
    useCatalogue(catalogueFolder());
    // Whole blocks to the pipe: a table can have 262,144 rows.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const int status = run(argc, argv);
    if (const std::optional<std::string> reason = closeFailure(stdout)) {
        printMessage(formatMessage("Ausgabe fehlgeschlagen: %s", reason->c_str()));
        return kOutputError;
    }
    // A message that did not reach stderr cannot be told; the status says it.
    if (std::ferror(stderr) || std::fclose(stderr) != 0)
        return kOutputError;
    return status;
}
