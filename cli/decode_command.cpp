// varnolt-calc decode [--controller NAME] TAKT WERT...: register values
// read back into their setting, CANBT1..CANBT3 without a family named.

#include "invocation.h"
#include "record_writer.h"

#include "calc/can/controller.h"
#include "calc/can/controller_text.h"
#include "calc/can/decode.h"
#include "calc/can/text.h"
#include "calc/can/timing.h"
#include "calc/code/c_text.h"
#include "calc/core/rate_match.h"
#include "calc/core/text_format.h"
#include "calc/network/columns.h"

#include <cstdio>

namespace {

// The plan's columns but the network's own (name, clock, fixed): one list
// of keys for decode and network, every family's at the end where a family
// is named. No wanted rate: no error to give.
void writeRecord(Format format, const PlannedNode& node, bool familyNamed)
{
    const bool json = format == Format::Json;
    std::vector<RecordField> fields;
    std::vector<std::string> cells;
    for (const NetworkColumn& column : networkColumns()) {
        const std::string key = column.key;
        if (key == "name" || key == "clock_hz" || key == "fixed" || (column.everyFamily && !familyNamed))
            continue;
        fields.push_back({key});
        cells.push_back(key == "error_percent" ? (json ? "null" : "")
                        : json                 ? networkJsonCell(column, node)
                                               : networkCsvCell(column, node));
    }
    if (json) {
        std::fputs((RecordWriter::jsonObject(fields, cells) + "\n").c_str(), stdout);
        return;
    }
    RecordWriter writer(format, fields);
    writer.record(cells);
    writer.finish();
}

// The values of another family's registers read back.
int decodeFamily(const Invocation& call, const CanFamily& family)
{
    const double fcpu = call.numbers[0];
    std::vector<std::uint32_t> values;
    for (std::size_t reg = 0; reg < family.registers.size(); ++reg) {
        const std::string& typed = call.operands[reg + 1];
        const char* name = family.registers[reg].name;
        if (const std::optional<LeadingZero> value = leadingZeroInteger(typed))
            return usageError(std::string(name) + " " + leadingZeroText(std::string(trimmedSpace(typed)), *value, true));
        const std::optional<std::uint64_t> value = parseRegisterValue(typed);
        if (!value || *value > (std::uint64_t{1} << family.registers[reg].width) - 1)
            return usageError(formatMessage("%s \"%s\" ist kein Wert des Registers (%d Bit, 0x1C oder 28)", name,
                                            shownArgument(typed).c_str(), family.registers[reg].width));
        values.push_back(std::uint32_t(*value));
    }
    const FamilyDecoded decoded = decodeFamilyRegisters(family, values);
    if (!decoded.timing) {
        printMessage(familyRefusalText(family, decoded.refusal));
        return kNoRow;
    }
    const FamilyTiming& timing = *decoded.timing;
    // No wanted rate: the figures against the rate the values give.
    CanCandidate row = familyFigures(family, timing, fcpu, familyRateKbit(family, timing, fcpu), call.bus);
    row.error = 0;
    DecodedSetting setting{row, timing.sjw - 1, timing.threeSamples, familyDecodeWarnings(timing, row)};
    for (const std::string& warning : decodeWarningTexts(setting, call.bus))
        printMessage(warning);
    const std::vector<std::string> inCode = decodeWarningTexts(setting, call.bus, TextFor::Build);
    switch (call.format) {
    case Format::Text:
        std::fputs((std::string(family.name) + ": " + familyRegistersText(family, values) + "\n"
                    + familyTimingText(timing) + "\n" + canTimingText(row, setting.sjw, fcpu, call.bus) + "\n")
                       .c_str(),
                   stdout);
        break;
    case Format::C:
        std::fputs(familySettingAsC(family, values, fcpu, row, setting.sjw, setting.oversampling, call.bus, inCode)
                       .c_str(),
                   stdout);
        break;
    case Format::Header:
        std::fputs(familySettingAsHeader(family, values, fcpu, row, setting.sjw, setting.oversampling, call.name,
                                         call.bus, inCode)
                       ->c_str(),
                   stdout);
        break;
    case Format::Csv:
    case Format::Json:
        writeRecord(call.format,
                    {"", fcpu, false, row, setting.sjw, setting.oversampling,
                     canTolerancePercent(row.prs, row.phs1, row.phs2, setting.sjw), {}, &family, timing,
                     values},
                    true);
        break;
    }
    return kPrinted;
}

} // namespace

int runDecode(const Invocation& call)
{
    const double fcpu = call.numbers[0];
    if (!handableClock(fcpu))
        return usageError(clockFault(call.operands[0]));
    if (call.family && !isOwnCanFamily(*call.family))
        return decodeFamily(call, *call.family);
    int bytes[3];
    for (int i = 0; i < 3; ++i) {
        const std::string what = "CANBT" + std::to_string(i + 1);
        if (const std::optional<LeadingZero> value = leadingZeroInteger(call.operands[i + 1]))
            return usageError(what + " " + leadingZeroText(std::string(trimmedSpace(call.operands[i + 1])), *value, true));
        const std::optional<std::uint64_t> byte = parseRegisterValue(call.operands[i + 1]);
        if (!byte || *byte > 255)
            return usageError(formatMessage("CANBT%d \"%s\" ist kein Byte (0 bis 255, 0x1E oder 30)", i + 1,
                                            shownArgument(call.operands[i + 1]).c_str()));
        bytes[i] = int(*byte);
    }
    const Decoded decoded = decodeCanRegisters(bytes[0], bytes[1], bytes[2], fcpu, call.bus.nodeDelayNs);
    if (!decoded.setting) {
        printMessage(decodeRefusalText(decoded.refusal));
        return kNoRow;
    }
    const DecodedSetting& setting = *decoded.setting;
    for (const std::string& warning : decodeWarningTexts(setting, call.bus))
        printMessage(warning);
    const std::vector<std::string> inCode = decodeWarningTexts(setting, call.bus, TextFor::Build);
    const CanCandidate& row = setting.row;
    switch (call.format) {
    case Format::Text:
        std::fputs((decodedSettingText(setting) + "\n" + canTimingText(row, setting.sjw, fcpu, call.bus) + "\n")
                       .c_str(),
                   stdout);
        break;
    case Format::C:
        std::fputs(canSettingAsC(fcpu, row, setting.sjw, setting.oversampling, call.bus, inCode)->c_str(), stdout);
        break;
    case Format::Header:
        std::fputs(canSettingAsHeader(fcpu, row, setting.sjw, setting.oversampling,
                                      call.name.empty() ? kCanHeaderPrefix : call.name, call.bus, inCode)
                       ->c_str(),
                   stdout);
        break;
    case Format::Csv:
    case Format::Json:
        writeRecord(call.format,
                    {"", fcpu, false, row, setting.sjw, setting.oversampling,
                     canTolerancePercent(row.prs, row.phs1, row.phs2, setting.sjw),
                     {bytes[0], bytes[1], bytes[2]}, &ownCanFamily(),
                     ownTiming(row, setting.sjw, setting.oversampling),
                     {std::uint32_t(bytes[0]), std::uint32_t(bytes[1]), std::uint32_t(bytes[2])}},
                    call.family != nullptr);
        break;
    }
    return kPrinted;
}
