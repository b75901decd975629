// varnolt-calc: the window's searches for scripts and firmware builds.
// The same rows in the same order with the same figures as the window,
// as text, csv, json or, for CAN, the recommended setting as C.

#include "calc/can_decode.h"
#include "calc/can_network.h"
#include "calc/can_recommend.h"
#include "calc/can_registers.h"
#include "calc/can_search.h"
#include "calc/can_timing.h"
#include "calc/catalogue.h"
#include "calc/cell_text.h"
#include "calc/network_columns.h"
#include "calc/parse_number.h"
#include "calc/search_tables.h"
#include "calc/table_columns.h"
#include "calc/text_format.h"
#include "calc/uart_search.h"
#include "calc/uart_text.h"
#include "calc/uart_tolerance.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <libintl.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// The exit statuses.
constexpr int kPrinted = 0, kNoRow = 1, kUsage = 2, kOutputError = 3;

const char* usageText()
{
    return gettext(
        "Aufruf:\n"
        "  varnolt-calc uart TAKT RATE [--frame RAHMEN] [--clock-accuracy PROZENT]\n"
        "                   [--best] [--format text|csv|json|c|h] [--name PRÄFIX]\n"
        "  varnolt-calc can TAKT KBIT [--sjw 0-3] [--oversampling | --no-oversampling]\n"
        "                   [--bus-length M] [--node-delay NS] [--clock-accuracy PROZENT]\n"
        "                   [--best] [--format text|csv|json|c|h] [--name PRÄFIX]\n"
        "  varnolt-calc decode TAKT CANBT1 CANBT2 CANBT3 [--node-delay NS]\n"
        "                   [--format text|csv|json|c|h] [--name PRÄFIX]\n"
        "  varnolt-calc network KBIT --node NAME=TAKT[=B1,B2,B3]... [--bus-length M]\n"
        "                   [--node-delay NS] [--clock-accuracy PROZENT]\n"
        "                   [--format text|csv|json|c|h]\n"
        "  varnolt-calc --help | --version\n"
        "\n"
        "Sucht wie das Fenster alle UART-Einstellungen (BTR, BRR) oder CAN-Einstellungen\n"
        "(BRP, PRS, PHS1, PHS2) zum CPU-Takt TAKT (Hz) und der gewünschten Rate RATE\n"
        "(bit/s) oder KBIT (kbit/s), in Fehlerreihenfolge. Zahlen in der Schreibweise\n"
        "des Systems. decode liest Registerbytes (0x1E oder 30) zurück in ihre\n"
        "Einstellung; network plant eine Einstellung je Knoten, feste Knoten mit\n"
        "ihren Bytes.\n"
        "\n"
        "  --best             nur die empfohlene Einstellung\n"
        "  --format FORMAT    text (Vorgabe), csv, json, c (die empfohlene\n"
        "                     Einstellung als C) oder h (als Header)\n"
        "  --name PRÄFIX      Präfix der Namen im Header (Vorgabe CANBT, bei uart UART)\n"
        "  --frame RAHMEN     UART-Rahmen: 8N1 (Vorgabe), 7E1, 7O1, 8E1, 8O1, 8N2, 9N1\n"
        "  --sjw N            Synchronisationssprungweite 0 bis 3 für jede Zeile\n"
        "                     (Vorgabe: je Zeile min(3, PHS2))\n"
        "  --oversampling     dreifache Abtastung für jede Zeile\n"
        "  --no-oversampling  einfache Abtastung für jede Zeile (Vorgabe: dreifach\n"
        "                     bei BRP > 0 bis 125 kbit/s, sonst einfach)\n"
        "  --bus-length M     Länge des Busses in m: nur Einstellungen, deren\n"
        "                     Propagationssegment ihn abdeckt\n"
        "  --node-delay NS    Schleifenverzögerung eines Knotens in ns (Vorgabe 150)\n"
        "  --clock-accuracy PROZENT  Taktgenauigkeit in ± %: nur Einstellungen,\n"
        "                     deren Toleranz Ratenfehler plus Genauigkeit trägt\n"
        "                     (uart und can)\n"
        "\n"
        "Optionen auch als --option=Wert; nach -- ist jedes Argument ein Operand.\n"
        "\n"
        "Exit-Status: 0 ausgegeben, 1 keine Einstellung (oder keine, die die\n"
        "Register nehmen), 2 falscher Aufruf, 3 Ausgabe fehlgeschlagen.\n");
}

// One line on stderr and the exit status for a wrong call.
int usageError(const std::string& message)
{
    std::fprintf(stderr, "varnolt-calc: %s\n", message.c_str());
    return kUsage;
}

enum class Format { Text, Csv, Json, C, Header };

std::optional<Format> formatNamed(const std::string& name)
{
    if (name == "text")
        return Format::Text;
    if (name == "csv")
        return Format::Csv;
    if (name == "json")
        return Format::Json;
    if (name == "c")
        return Format::C;
    if (name == "h")
        return Format::Header;
    return std::nullopt;
}

struct Options {
    std::string table;  // "uart" or "can"
    std::vector<std::string> numbers;
    bool best = false;
    std::string formatName = "text";
    Format format = Format::Text;
    // Overrides of every row's own choice.
    std::optional<int> sjw;
    std::optional<bool> oversampling;
    std::string name;  // the header's prefix; empty for the command's own
    BusInputs bus;
    bool lengthGiven = false;
    bool nodeDelayGiven = false;
    bool accuracyGiven = false;
    UartFrame frame = defaultUartFrame();
    bool frameGiven = false;
    std::vector<std::string> nodes;  // network: NAME=TAKT[=B1,B2,B3]
};

std::string csvNumber(double value, bool integer)
{
    return integer ? std::to_string(static_cast<int>(value)) : exactNumberC(value);
}

// JSON has no infinity and no NaN: those are null.
std::string jsonNumber(double value, bool integer)
{
    return std::isfinite(value) ? csvNumber(value, integer) : "null";
}

template <class Row>
class Writer {
public:
    Writer(const std::vector<TableColumn<Row>>& columns, Format format,
           std::vector<const char*> extraKeys)
        : columns_(columns), format_(format), extraKeys_(std::move(extraKeys))
    {
    }

    void header()
    {
        if (format_ == Format::Json) {
            std::fputs("[", stdout);
            return;
        }
        std::string line;
        for (const TableColumn<Row>& column : columns_) {
            if (!line.empty())
                line += format_ == Format::Csv ? "," : "\t";
            line += format_ == Format::Csv ? column.key : gettext(column.title);
        }
        if (format_ == Format::Csv)
            for (const char* key : extraKeys_)
                line += std::string(",") + key;
        endLine(line);
    }

    // extras: the values of the extra keys, each already as csv and json text.
    void row(const Row& row, const std::vector<std::pair<std::string, std::string>>& extras)
    {
        std::string line;
        if (format_ == Format::Json) {
            line = first_ ? "\n  {" : ",\n  {";
            for (std::size_t i = 0; i < columns_.size(); ++i)
                line += std::string(i ? ", \"" : "\"") + columns_[i].key + "\": "
                        + jsonNumber(columns_[i].value(row), columns_[i].integer);
            for (std::size_t i = 0; i < extraKeys_.size(); ++i)
                line += std::string(", \"") + extraKeys_[i] + "\": " + extras[i].second;
            line += "}";
            std::fputs(line.c_str(), stdout);
        } else {
            const bool csv = format_ == Format::Csv;
            for (std::size_t i = 0; i < columns_.size(); ++i) {
                if (i)
                    line += csv ? "," : "\t";
                const double value = columns_[i].value(row);
                line += csv ? csvNumber(value, columns_[i].integer)
                            : cellText(value, columns_[i].integer, columns_[i].decimals);
            }
            if (csv)
                for (const auto& extra : extras)
                    line += "," + extra.first;
            endLine(line);
        }
        first_ = false;
    }

    void footer()
    {
        if (format_ == Format::Json)
            std::fputs(first_ ? "]\n" : "\n]\n", stdout);
    }

private:
    // csv records end in CRLF (RFC 4180), text lines in LF.
    void endLine(std::string& line)
    {
        line += format_ == Format::Csv ? "\r\n" : "\n";
        std::fputs(line.c_str(), stdout);
    }

    const std::vector<TableColumn<Row>>& columns_;
    Format format_;
    std::vector<const char*> extraKeys_;
    bool first_ = true;
};

std::pair<std::string, std::string> flagCell(bool on)
{
    return {on ? "1" : "0", on ? "true" : "false"};
}

int runUart(const Options& options, double fcpu, double rate)
{
    const UartInputs inputs{options.frame, options.bus.clockAccuracyPercent};
    const auto [rows, chosen] = uartTable(fcpu, rate, inputs);
    const bool onlyChosen =
        options.best || options.format == Format::C || options.format == Format::Header;
    // A build must not go on with a setting its receiver cannot use.
    if (rows.empty() || (onlyChosen && chosen < 0)) {
        std::fprintf(stderr, "varnolt-calc: %s\n", uartNoChoiceText(rows, inputs).c_str());
        return kNoRow;
    }
    if (options.format == Format::C) {
        std::fputs(uartSettingAsC(fcpu, rows[chosen], inputs)->c_str(), stdout);
        return kPrinted;
    }
    if (options.format == Format::Header) {
        const std::string prefix = options.name.empty() ? "UART" : options.name;
        std::fputs(uartSettingAsHeader(fcpu, rows[chosen], inputs, prefix)->c_str(), stdout);
        return kPrinted;
    }
    Writer<UartCandidate> writer(uartColumns(), options.format, {"suits", "recommended"});
    writer.header();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool isChosen = static_cast<std::ptrdiff_t>(i) == chosen;
        if (!options.best || isChosen)
            writer.row(rows[i], {flagCell(rows[i].suits), flagCell(isChosen)});
    }
    writer.footer();
    return kPrinted;
}

std::pair<std::string, std::string> byteField(const std::optional<CanRegisters>& registers,
                                              int CanRegisters::*field)
{
    if (!registers)
        return {"", "null"};
    return {toHex((*registers).*field), std::to_string((*registers).*field)};
}

int runCan(const Options& options, double fcpu, double can)
{
    const BusInputs& bus = options.bus;
    const SearchTable<CanCandidate> table = canTable(fcpu, can, bus);
    const std::vector<CanCandidate>& rows = table.rows;
    const std::ptrdiff_t recommended = table.opening;
    const bool onlyRecommended =
        options.best || options.format == Format::C || options.format == Format::Header;
    // A build must not go on with a timing that misses its bus.
    if (rows.empty() || (onlyRecommended && recommended < 0)) {
        std::fprintf(stderr, "varnolt-calc: %s\n",
                     canNoOpeningText(table, fcpu, can, bus, "; ").c_str());
        return kNoRow;
    }
    // Each row with its own SJW and sampling mode, unless overridden.
    const auto sjwOf = [&](const CanCandidate& row) { return options.sjw.value_or(chosenSjw(row)); };
    const auto oversamplingOf = [&](const CanCandidate& row) {
        return options.oversampling.value_or(chosenOversampling(row, can));
    };
    if (onlyRecommended) {
        // The recommended setting, or why it is not for use.
        const CanCandidate& row = rows[recommended];
        const int sjw = sjwOf(row);
        const bool oversampling = oversamplingOf(row);
        const CanRegisterFault fault = canRegisterFault(row, sjw, oversampling);
        if (fault != CanRegisterFault::None) {
            std::fprintf(stderr, "varnolt-calc: %s\n", canRegisterMessage(fault).c_str());
            return kNoRow;
        }
        if (canRateErrorBeyondTolerance(row, sjw, bus.clockAccuracyPercent.value_or(0)))
            std::fprintf(stderr, "varnolt-calc: %s\n", canRateErrorWarning().c_str());
        if (options.format == Format::C) {
            std::fputs(canSettingAsC(fcpu, row, sjw, oversampling, bus)->c_str(), stdout);
            return kPrinted;
        }
        if (options.format == Format::Header) {
            const std::string prefix = options.name.empty() ? "CANBT" : options.name;
            std::fputs(canSettingAsHeader(fcpu, row, sjw, oversampling, prefix, bus)->c_str(),
                       stdout);
            return kPrinted;
        }
    }
    Writer<CanCandidate> writer(canColumns(), options.format,
                                {"encodable", "recommended", "sjw", "smp", "tolerance_percent",
                                 "suits_bus", "canbt1", "canbt2", "canbt3"});
    writer.header();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool isRecommended = static_cast<std::ptrdiff_t>(i) == recommended;
        if (options.best && !isRecommended)
            continue;
        const CanCandidate& row = rows[i];
        const int sjw = sjwOf(row);
        const bool oversampling = oversamplingOf(row);
        // Bytes only where they are for use.
        const std::optional<CanRegisters> registers =
            canSettingEncodable(row, sjw, oversampling)
                ? encodeCanRegisters(row, sjw, oversampling)
                : std::nullopt;
        const auto integer = [](int value) {
            return std::pair<std::string, std::string>{std::to_string(value), std::to_string(value)};
        };
        const double tolerance =
            100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, sjw);
        writer.row(row, {flagCell(registers.has_value()), flagCell(isRecommended), integer(sjw),
                         integer(oversampling ? 1 : 0),
                         {exactNumberC(tolerance), jsonNumber(tolerance, false)},
                         flagCell(row.suitsBus),
                         byteField(registers, &CanRegisters::canbt1),
                         byteField(registers, &CanRegisters::canbt2),
                         byteField(registers, &CanRegisters::canbt3)});
    }
    writer.footer();
    return kPrinted;
}

// An argument as a message shows it: at most 40 characters, control
// characters and bytes that are no UTF-8 as \xNN.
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

// A decoded or planned setting in csv or json, as key and value pairs:
// one record (after the keys' line where it is the first) or one object.
void writeSetting(Format format, const std::vector<std::pair<std::string, std::string>>& cells,
                  bool first)
{
    std::string line;
    if (format == Format::Csv) {
        if (first) {
            for (const auto& [key, value] : cells)
                line += (line.empty() ? "" : ",") + key;
            line += "\r\n";
        }
        std::string record;
        for (std::size_t i = 0; i < cells.size(); ++i)
            record += (i ? "," : "") + cells[i].second;
        line += record + "\r\n";
    } else {
        line = "{";
        for (std::size_t i = 0; i < cells.size(); ++i)
            line += std::string(i ? ", \"" : "\"") + cells[i].first + "\": " + cells[i].second;
        line += "}";
    }
    std::fputs(line.c_str(), stdout);
}

int runDecode(const Options& options, const std::vector<std::string>& operands)
{
    if (operands.size() != 4)
        return usageError(gettext("TAKT CANBT1 CANBT2 CANBT3 erwartet (varnolt-calc --help)"));
    const std::optional<double> fcpu = parseLocaleNumber(operands[0]);
    if (!fcpu)
        return usageError(formatMessage("%s \"%s\" ist keine Zahl", gettext("TAKT"),
                                        shownArgument(operands[0]).c_str()));
    int bytes[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> byte = parseRegisterByte(operands[i + 1]);
        if (!byte)
            return usageError(formatMessage("CANBT%d \"%s\" ist kein Byte (0x1E oder 30)", i + 1,
                                            shownArgument(operands[i + 1]).c_str()));
        bytes[i] = *byte;
    }
    const Decoded decoded = decodeCanRegisters(bytes[0], bytes[1], bytes[2], *fcpu, options.bus.nodeDelayNs);
    if (!decoded.setting) {
        std::fprintf(stderr, "varnolt-calc: %s\n", decoded.refusal.c_str());
        return kNoRow;
    }
    const DecodedSetting& setting = *decoded.setting;
    for (const std::string& warning : setting.warnings)
        std::fprintf(stderr, "varnolt-calc: %s\n", warning.c_str());
    const CanCandidate& row = setting.row;
    const BusInputs bus = options.bus;
    switch (options.format) {
    case Format::Text:
        std::fputs((formatMessage("BRP %d, PRS %d, PHS1 %d, PHS2 %d, SJW %d, %s", row.brp, row.prs,
                                  row.phs1, row.phs2, setting.sjw,
                                  setting.oversampling ? gettext("dreifach abgetastet")
                                                       : gettext("einfach abgetastet"))
                    + "\n" + canTimingText(row, setting.sjw, *fcpu, bus) + "\n")
                       .c_str(),
                   stdout);
        break;
    case Format::C:
        std::fputs(canSettingAsC(*fcpu, row, setting.sjw, setting.oversampling)->c_str(), stdout);
        break;
    case Format::Header:
        std::fputs(canSettingAsHeader(*fcpu, row, setting.sjw, setting.oversampling,
                                      options.name.empty() ? "CANBT" : options.name)
                       ->c_str(),
                   stdout);
        break;
    case Format::Csv:
    case Format::Json: {
        // The plan's columns but the network's own (name, clock, fixed):
        // one list of keys for decode and network.
        const bool csv = options.format == Format::Csv;
        const PlannedNode decodedNode{
            "",   *fcpu, false, row, setting.sjw, setting.oversampling,
            100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, setting.sjw),
            {bytes[0], bytes[1], bytes[2]}};
        std::vector<std::pair<std::string, std::string>> cells;
        for (const NetworkColumn& column : networkColumns()) {
            const std::string key = column.key;
            if (key == "name" || key == "clock_hz" || key == "fixed")
                continue;
            // No wanted rate: no error to give.
            cells.emplace_back(key, key == "error_percent" ? (csv ? "" : "null")
                                    : csv                  ? networkCsvCell(column, decodedNode)
                                                           : networkJsonCell(column, decodedNode));
        }
        writeSetting(options.format, cells, true);
        if (!csv)
            std::fputs("\n", stdout);
        break;
    }
    }
    return kPrinted;
}

// "NAME=TAKT" or "NAME=TAKT=B1,B2,B3" as --node gives it.
std::optional<std::string> readNode(const std::string& text, NetworkNode& node)
{
    const std::size_t first = text.find('=');
    const std::size_t second = first == std::string::npos ? first : text.find('=', first + 1);
    node.name = text.substr(0, first);
    if (first == std::string::npos || !validNodeName(node.name))
        return formatMessage("--node %s: Name aus 1 bis 40 Buchstaben, Ziffern, _ - . erwartet",
                             shownArgument(text).c_str());
    const std::string clock = text.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    const std::optional<double> fcpu = parseLocaleNumber(clock);
    if (!fcpu)
        return formatMessage("--node %s: Takt \"%s\" ist keine Zahl", node.name.c_str(),
                             shownArgument(clock).c_str());
    node.fcpu = *fcpu;
    if (second == std::string::npos)
        return std::nullopt;
    const std::optional<std::array<int, 3>> bytes = parseRegisterBytes(text.substr(second + 1));
    if (!bytes)
        return formatMessage("--node %s: drei Bytes erwartet (0x02,0x28,0x1E)", node.name.c_str());
    node.fixedBytes = *bytes;
    return std::nullopt;
}

// The node's name as the prefix of its #defines: upper case, '-' and '.'
// as '_'.
std::string definePrefix(const std::string& name)
{
    std::string prefix;
    for (char c : name)
        prefix += c == '-' || c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return prefix;
}

int runNetwork(const Options& options, const std::vector<std::string>& operands)
{
    if (operands.size() != 1 || options.nodes.empty())
        return usageError(gettext("KBIT und mindestens ein --node erwartet (varnolt-calc --help)"));
    const std::optional<double> can = parseLocaleNumber(operands[0]);
    if (!can)
        return usageError(formatMessage("%s \"%s\" ist keine Zahl", gettext("KBIT"),
                                        shownArgument(operands[0]).c_str()));
    std::vector<NetworkNode> nodes;
    std::vector<std::string> prefixes;
    for (const std::string& text : options.nodes) {
        NetworkNode node;
        if (const std::optional<std::string> wrong = readNode(text, node))
            return usageError(*wrong);
        for (const NetworkNode& other : nodes)
            if (other.name == node.name)
                return usageError(formatMessage("--node %s: der Name ist doppelt", node.name.c_str()));
        if (options.format == Format::Header) {
            const std::string prefix = definePrefix(node.name);
            if (!isCIdentifier(prefix)
                || std::find(prefixes.begin(), prefixes.end(), prefix) != prefixes.end())
                return usageError(formatMessage(
                    "--node %s: %s ist kein eigener C-Bezeichner", node.name.c_str(), prefix.c_str()));
            prefixes.push_back(prefix);
        }
        nodes.push_back(node);
    }
    const NetworkPlan plan = planNetwork(*can, nodes, options.bus);
    if (!plan.failure.empty()) {
        std::fprintf(stderr, "varnolt-calc: %s\n", plan.failure.c_str());
        return kNoRow;
    }
    for (const std::string& warning : plan.warnings)
        std::fprintf(stderr, "varnolt-calc: %s\n", warning.c_str());
    const std::vector<NetworkColumn>& columns = networkColumns();
    switch (options.format) {
    case Format::Text: {
        std::string text;
        for (std::size_t i = 0; i < columns.size(); ++i)
            text += (i ? "\t" : "") + std::string(gettext(columns[i].title));
        text += "\n";
        for (const PlannedNode& node : plan.nodes) {
            for (std::size_t i = 0; i < columns.size(); ++i)
                text += (i ? "\t" : "") + networkCellText(columns[i], node);
            text += "\n";
        }
        std::fputs((text + networkSummaryText(plan) + "\n").c_str(), stdout);
        break;
    }
    case Format::C:
        for (std::size_t i = 0; i < plan.nodes.size(); ++i)
            std::fputs(((i ? "\n" : "") + plannedNodeAsC(plan.nodes[i], options.bus)).c_str(), stdout);
        break;
    case Format::Header: {
        std::string text = "#ifndef CAN_NETWORK_H\n#define CAN_NETWORK_H\n";
        for (std::size_t i = 0; i < plan.nodes.size(); ++i) {
            const PlannedNode& node = plan.nodes[i];
            const std::string comment = canSettingComment(node.fcpu, node.row, node.sjw, node.oversampling, options.bus);
            text += "/* " + node.name + ": " + comment.substr(3) + "\n";
            const int bytes[] = {node.registers.canbt1, node.registers.canbt2, node.registers.canbt3};
            for (int b = 0; b < 3; ++b)
                text += "#define " + prefixes[i] + "_CANBT" + std::to_string(b + 1) + "_VALUE "
                        + toHex(bytes[b]) + "\n";
        }
        std::fputs((text + "#endif\n").c_str(), stdout);
        break;
    }
    case Format::Csv:
        for (std::size_t n = 0; n < plan.nodes.size(); ++n) {
            std::vector<std::pair<std::string, std::string>> cells;
            for (const NetworkColumn& column : columns)
                cells.emplace_back(column.key, networkCsvCell(column, plan.nodes[n]));
            writeSetting(Format::Csv, cells, n == 0);
        }
        break;
    case Format::Json: {
        std::fputs("{\"nodes\": [", stdout);
        for (std::size_t n = 0; n < plan.nodes.size(); ++n) {
            std::fputs(n ? ",\n  " : "\n  ", stdout);
            std::vector<std::pair<std::string, std::string>> cells;
            for (const NetworkColumn& column : columns)
                cells.emplace_back(column.key, networkJsonCell(column, plan.nodes[n]));
            writeSetting(Format::Json, cells, n == 0);
        }
        std::fputs(("\n], \"network\": {\"sample_point_spread_percent\": "
                    + exactNumberC(plan.samplePointSpread) + ", \"tolerance_percent\": "
                    + exactNumberC(plan.tolerancePercent) + ", \"limiting_node\": \""
                    + plan.limitingNode + "\", \"max_bus_length_m\": "
                    + exactNumberC(plan.maxBusLength) + "}}\n")
                       .c_str(),
                   stdout);
        break;
    }
    }
    return kPrinted;
}

// The long options, "--name value" or "--name=value".
enum class Option {
    Help,
    Version,
    Best,
    Oversampling,
    NoOversampling,
    Format,
    Sjw,
    Name,
    BusLength,
    NodeDelay,
    ClockAccuracy,
    Node,
    Frame
};

struct OptionName {
    const char* name;
    Option option;
    bool takesValue;
};

constexpr OptionName kOptions[] = {
    {"help", Option::Help, false},
    {"version", Option::Version, false},
    {"best", Option::Best, false},
    {"oversampling", Option::Oversampling, false},
    {"no-oversampling", Option::NoOversampling, false},
    {"format", Option::Format, true},
    {"sjw", Option::Sjw, true},
    {"name", Option::Name, true},
    {"bus-length", Option::BusLength, true},
    {"node-delay", Option::NodeDelay, true},
    {"clock-accuracy", Option::ClockAccuracy, true},
    {"node", Option::Node, true},
    {"frame", Option::Frame, true},
};

int run(int argc, char** argv)
{
    Options options;
    std::vector<std::string> operands;
    // Options and operands in any order, options in their long form only:
    // a negative number ("-16000000") is an operand, and after "--" every
    // argument is.
    bool onlyOperands = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
        const OptionName* known = nullptr;
        for (const OptionName& option : kOptions)
            if (name == option.name)
                known = &option;
        if (!known)
            return usageError(formatMessage("unbekannte Option %s", shownArgument(arg).c_str()));
        const std::string shownName = "--" + name;
        if (!known->takesValue && equals != std::string::npos)
            return usageError(formatMessage("%s nimmt keinen Wert", shownName.c_str()));
        std::string value;
        if (known->takesValue) {
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return usageError(formatMessage("%s braucht einen Wert", shownName.c_str()));
        }
        switch (known->option) {
        case Option::Help:
            std::fputs(usageText(), stdout);
            return kPrinted;
        case Option::Version:
            std::puts("varnolt-calc " VARNOLT_VERSION);
            return kPrinted;
        case Option::Best:
            options.best = true;
            break;
        case Option::Oversampling:
        case Option::NoOversampling:
            options.oversampling = known->option == Option::Oversampling;
            break;
        case Option::Format:
            options.formatName = value;
            break;
        case Option::Name:
            if (!isCIdentifier(value))
                return usageError(
                    formatMessage("--name %s: kein C-Bezeichner", shownArgument(value).c_str()));
            options.name = value;
            break;
        case Option::BusLength:
        case Option::NodeDelay:
        case Option::ClockAccuracy: {
            const std::optional<double> number = parseLocaleNumber(value);
            if (!number || !validBusValue(*number))
                return usageError(formatMessage("%s %s: keine Zahl ab 0", shownName.c_str(),
                                                shownArgument(value).c_str()));
            if (known->option == Option::BusLength)
                options.bus.lengthM = *number;
            else if (known->option == Option::NodeDelay)
                options.bus.nodeDelayNs = *number;
            else
                options.bus.clockAccuracyPercent = *number;
            (known->option == Option::BusLength   ? options.lengthGiven
             : known->option == Option::NodeDelay ? options.nodeDelayGiven
                                                  : options.accuracyGiven) = true;
            break;
        }
        case Option::Frame: {
            const std::optional<UartFrame> frame = uartFrameNamed(value);
            if (!frame) {
                std::string names;
                for (const UartFrame& known : uartFrames())
                    names += (names.empty() ? "" : ", ") + std::string(known.name);
                return usageError(formatMessage("--frame %s: erlaubt sind %s",
                                                shownArgument(value).c_str(), names.c_str()));
            }
            options.frame = *frame;
            options.frameGiven = true;
            break;
        }
        case Option::Node:
            options.nodes.push_back(value);
            break;
        case Option::Sjw:
            if (value.size() != 1 || value[0] < '0' + kSjwMin || value[0] > '0' + kSjwMax)
                return usageError(
                    formatMessage("--sjw %s: erlaubt sind 0 bis 3", shownArgument(value).c_str()));
            options.sjw = value[0] - '0';
            break;
        }
    }
    if (operands.empty())
        return usageError(gettext("uart, can, decode oder network fehlt (varnolt-calc --help)"));
    options.table = operands.front();
    operands.erase(operands.begin());
    const std::string& command = options.table;
    if (command != "uart" && command != "can" && command != "decode" && command != "network")
        return usageError(
            formatMessage("unbekannter Befehl %s: uart, can, decode oder network (varnolt-calc --help)",
                          shownArgument(command).c_str()));
    const bool can = command != "uart";
    const std::optional<Format> format = formatNamed(options.formatName);
    if (!format)
        return usageError(
            formatMessage("unbekanntes Format %s", shownArgument(options.formatName).c_str()));
    options.format = *format;
    // Each option where it means something.
    const auto refuse = [&](bool given, const char* option) -> std::optional<int> {
        if (!given)
            return std::nullopt;
        return usageError(formatMessage("%s gilt nicht für %s", option, command.c_str()));
    };
    if (command == "uart" && (options.sjw || options.oversampling))
        return usageError(gettext("--sjw und --oversampling gelten nur für can"));
    for (const auto& [given, option] :
         {std::pair{command != "network" && !options.nodes.empty(), "--node"},
          {command == "uart" && options.lengthGiven, "--bus-length"},
          {command == "uart" && options.nodeDelayGiven, "--node-delay"},
          {command != "uart" && options.frameGiven, "--frame"},
          {command == "decode" && (options.lengthGiven || options.accuracyGiven),
           "--bus-length/--clock-accuracy"},
          {(command == "decode" || command == "network") && options.sjw.has_value(), "--sjw"},
          {(command == "decode" || command == "network") && options.oversampling.has_value(),
           "--oversampling"},
          {(command == "decode" || command == "network") && options.best, "--best"},
          {command == "network" && !options.name.empty(), "--name"}})
        if (const std::optional<int> status = refuse(given, option))
            return *status;
    if (!options.name.empty() && options.format != Format::Header)
        return usageError(gettext("--name gilt nur für --format h"));
    if (command == "decode")
        return runDecode(options, operands);
    if (command == "network")
        return runNetwork(options, operands);
    options.numbers = operands;
    if (options.numbers.size() != 2)
        return usageError(can ? gettext("TAKT und KBIT erwartet (varnolt-calc --help)")
                              : gettext("TAKT und RATE erwartet (varnolt-calc --help)"));
    double values[2];
    const char* names[2] = {N_("TAKT"), can ? N_("KBIT") : N_("RATE")};
    for (int i = 0; i < 2; ++i) {
        const std::optional<double> value = parseLocaleNumber(options.numbers[i]);
        if (!value)
            return usageError(formatMessage("%s \"%s\" ist keine Zahl", gettext(names[i]),
                                            shownArgument(options.numbers[i]).c_str()));
        values[i] = *value;
    }
    return can ? runCan(options, values[0], values[1]) : runUart(options, values[0], values[1]);
}

} // namespace

int main(int argc, char** argv)
{
    useEnvironmentLocale();
    useCatalogue(catalogueFolder());
    // Whole blocks to the pipe: a table can have 262,144 rows.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const int status = run(argc, argv);
    // Everything written reached its file, as coreutils checks it: no
    // error on the stream, and closing it flushed the rest.
    if (std::ferror(stdout) || std::fclose(stdout) != 0) {
        std::fprintf(stderr, "varnolt-calc: %s\n", gettext("Ausgabe fehlgeschlagen"));
        return kOutputError;
    }
    return status;
}
