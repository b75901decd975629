// varnolt-calc: the window's searches for scripts and firmware builds.
// The same rows in the same order with the same figures as the window,
// as text, csv, json, or the setting to use as C or as a header.
//
// Each command is declared once in the table below: its operands, the
// options it takes and the formats it writes. The usage text, each
// command's help and the refusal of an option a command does not take
// follow from it; each option is declared once in options.cpp, each
// command reads its own in commands/.

#include "cli/command.h"

#include "calc/can/text.h"
#include "calc/code/c_text.h"
#include "calc/core/locale_setup.h"
#include "calc/core/parse_number.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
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

constexpr Format kAllFormats[] = {Format::Text, Format::Csv, Format::Json, Format::C, Format::Header};

const std::vector<Command>& commands()
{
    const std::vector<Format> all(std::begin(kAllFormats), std::end(kAllFormats));
    static const std::vector<Command> table = {
        {"uart", {{N_("TAKT"), true}, {N_("RATE"), true}},
         N_("Alle UART-Einstellungen (BTR, BRR) zum CPU-Takt TAKT (Hz) und der Rate RATE (bit/s), in "
            "Fehlerreihenfolge."),
         {&kFrameOption, &kPartnerOption, &kPartnerAccuracyOption, &kClockAccuracyOption, &kBestOption,
          &kFormatOption, &kNameOption},
         all,
         runUart, {},
         kUartHeaderPrefix},
        {"can", {{N_("TAKT"), true}, {N_("KBIT"), true}},
         N_("Alle CAN-Einstellungen (BRP, PRS, PHS1, PHS2) zum CPU-Takt TAKT (Hz) und der Rate KBIT "
            "(kbit/s), in Fehlerreihenfolge, mit ihren Registerbytes; mit --controller die des Controllers "
            "in Zeitquanten zu seinem Takt, mit seinen Registerwerten."),
         {&kControllerOption, &kSjwOption, &kOversamplingOption, &kNoOversamplingOption, &kBusLengthOption,
          &kNodeDelayOption, &kClockAccuracyOption, &kSamplePointOption, &kDataRateOption, &kDataSamplePointOption,
          &kBestOption, &kFormatOption, &kNameOption},
         all, runCan, {}, ownCanFamily().registerStem},
        {"decode", {{N_("TAKT"), true}, {"CANBT1", false}, {"CANBT2", false}, {"CANBT3", false}},
         N_("Liest Registerbytes (0x1E oder 30) zurück in ihre Einstellung; mit --controller die Werte der "
            "Register des Controllers, einer je Register."),
         {&kControllerOption, &kNodeDelayOption, &kSamplePointOption, &kFormatOption, &kNameOption}, all, runDecode,
         {}, ownCanFamily().registerStem, true},
        {"network", {{N_("KBIT"), true}},
         N_("Plant eine Einstellung je Knoten eines Netzes, feste Knoten mit ihren Registerwerten."),
         {&kNodeOption, &kBusLengthOption, &kNodeDelayOption, &kClockAccuracyOption, &kSamplePointOption,
          &kDataRateOption, &kDataSamplePointOption, &kAsymmetryOption, &kFormatOption},
         all, runNetwork, {&kNodeOption}},
        {"prove", {{N_("KBIT"), true}},
         N_("Plant wie network und prüft den Plan Bit für Bit auf dem Bus: die Reserve jedes Knotens, der "
            "größte Taktfehler und der längste Bus, bei denen jedes Bit richtig gelesen wird."),
         {&kNodeOption, &kBusLengthOption, &kNodeDelayOption, &kClockAccuracyOption, &kSamplePointOption,
          &kDataRateOption, &kDataSamplePointOption, &kAsymmetryOption, &kCanFrameOption, &kFormatOption},
         {Format::Text, Format::Csv, Format::Json}, runProve, {&kNodeOption}},
        {"controllers", {},
         N_("Die CAN-Controller, die can, decode und network kennen: Name, Takt, Register, Grenzen der Felder."),
         {&kFormatOption}, {Format::Text, Format::Json}, runControllers},
    };
    return table;
}

namespace {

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

// "text|csv|json", the value --format takes for the command (none: for
// all of them).
std::string formatValues(const Command* command)
{
    std::string names;
    const auto add = [&](Format format) { names += (names.empty() ? "" : "|") + std::string(formatName(format)); };
    if (command)
        std::for_each(command->formats.begin(), command->formats.end(), add);
    else
        std::for_each(std::begin(kAllFormats), std::end(kAllFormats), add);
    return names;
}

// "--sjw N"; --format with the formats of the command (none: of all).
std::string optionUsage(const OptionDecl& option, const Command* command)
{
    if (&option == &kFormatOption)
        return "--" + std::string(option.name) + " " + formatValues(command);
    return "--" + std::string(option.name) + (option.value ? std::string(" ") + translated(option.value) : "");
}

// The option's help for the command (none: all of them).
std::string optionHelp(const OptionDecl& option, const Command* command)
{
    return option.helpText ? option.helpText(option, command) : std::string(translated(option.help));
}

bool requiredBy(const Command& command, const OptionDecl* option)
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
    for (const OptionDecl* option : command.options) {
        const std::string usage = optionUsage(*option, &command);
        const std::string item = " " + (requiredBy(command, option) ? usage : "[" + usage + "]")
                                 + (option->repeatable ? "..." : "");
        if (line.size() - lineStart + item.size() > 79) {
            line += "\n";
            lineStart = line.size();
            line += std::string(indent - 1, ' ');
        }
        line += item;
    }
    return line + "\n";
}

std::string optionLines(const std::vector<const OptionDecl*>& options, const Command* command)
{
    std::string text;
    for (const OptionDecl* option : options)
        text += "  " + optionUsage(*option, command) + "\n" + wrapped(optionHelp(*option, command), 6);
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
    return text + optionLines(allOptions(), nullptr) + "\n" + commonText();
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
const OptionDecl* meantOption(const std::string& name)
{
    const OptionDecl* meant = nullptr;
    int candidates = 0;
    for (const OptionDecl* option : allOptions())
        if (oneEditApart(name, option->name) || (!name.empty() && std::string(option->name).rfind(name, 0) == 0)) {
            meant = option;
            ++candidates;
        }
    return candidates == 1 ? meant : nullptr;
}

// "unbekannte Option --bus; gemeint --bus-length?"
std::string unknownOptionText(const std::string& arg, const std::string& name)
{
    if (const OptionDecl* meant = meantOption(name))
        return formatMessage("unbekannte Option %s; gemeint --%s?", shownArgument(arg).c_str(), meant->name);
    return formatMessage("unbekannte Option %s (varnolt-calc --help)", shownArgument(arg).c_str());
}

int run(int argc, char** argv)
{
    Call call;
    std::vector<std::string> operands;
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
            const OptionDecl* meant = meantOption(arg.substr(1));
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
        const auto found = std::find_if(allOptions().begin(), allOptions().end(),
                                        [&](const OptionDecl* option) { return name == option->name; });
        if (found == allOptions().end())
            return usageError(unknownOptionText(arg, name));
        const OptionDecl* known = *found;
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
        if (known == &kVersionOption) {
            std::puts("varnolt-calc " VARNOLT_VERSION);
            return kPrinted;
        }
        help = known == &kHelpOption;
        if (known->check)
            if (const std::optional<std::string> wrong = known->check(value))
                return usageError(*wrong);
        call.options.push_back({known, value});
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
    for (const GivenOption& given : call.options)
        if (std::find(command->options.begin(), command->options.end(), given.option) == command->options.end())
            return usageError(formatMessage("--%s gilt nicht für %s", given.option->name, command->name));
    const Format format = formatOf(call);
    if (std::find(command->formats.begin(), command->formats.end(), format) == command->formats.end())
        return usageError(formatMessage("--format %s gilt nicht für %s", formatName(format), command->name));
    if (!nameOf(call).empty() && format != Format::Header)
        return usageError(translated("--name gilt nur für --format h"));
    for (const OptionDecl* option : command->required)
        if (!call.last({option}))
            return usageError(formatMessage("--%s erwartet (varnolt-calc %s --help)", option->name, command->name));
    call.operands.assign(operands.begin() + 1, operands.end());
    std::vector<Operand> expected = command->operands;
    // An FD family's values are those of a classic setting (its
    // arbitration register alone) or of every register of its FD setting.
    if (const CanFamily* family = familyOf(call); command->registerOperands && family) {
        const bool classic = !family->fd || call.operands.size() == 1 + family->registers.size();
        expected.resize(1);
        for (const FamilyRegister& reg : classic ? family->registers : familyFdRegisters(*family))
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

std::string familyNames(bool (*which)(const CanFamily& family))
{
    std::string names;
    for (const CanFamily& family : canFamilies())
        if (!which || which(family))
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
