// varnolt-calc decode [--controller NAME] TAKT WERT...: register values
// read back into their setting, CANBT1..CANBT3 without a family named.

#include "cli/command.h"
#include "cli/record_writer.h"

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

// What decode is given: the clock as typed and read, the controller
// (none named: the own), a value a register as typed, the bus and what
// to write.
struct DecodeCall {
    std::string fcpuText;
    double fcpu;
    const CanFamily* family;
    std::vector<std::string> values;
    BusInputs bus;
    Format format;
    std::string name;
};

DecodeCall readDecodeCall(const Call& call)
{
    return {call.operands[0], call.numbers[0], familyOf(call), {call.operands.begin() + 1, call.operands.end()},
            busOf(call), formatOf(call), nameOf(call)};
}

} // namespace

int runDecode(const Call& given)
{
    const DecodeCall call = readDecodeCall(given);
    const double fcpu = call.fcpu;
    if (!handableClock(fcpu))
        return usageError(clockFault(call.fcpuText));
    const CanFamily& family = call.family ? *call.family : ownCanFamily();
    std::vector<std::uint32_t> values;
    for (std::size_t reg = 0; reg < family.registers.size(); ++reg) {
        const std::string& typed = call.values[reg];
        const FamilyRegister& each = family.registers[reg];
        if (const std::optional<LeadingZero> value = leadingZeroInteger(typed))
            return usageError(std::string(each.name) + " "
                              + leadingZeroText(std::string(trimmedSpace(typed)), *value, true));
        const std::optional<std::uint64_t> value = parseRegisterValue(typed);
        if (!value || *value > (std::uint64_t{1} << each.width) - 1) {
            if (!family.namedInTexts)
                return usageError(formatMessage("%s \"%s\" ist kein Byte (0 bis 255, 0x1E oder 30)", each.name,
                                                shownArgument(typed).c_str()));
            return usageError(formatMessage("%s \"%s\" ist kein Wert des Registers (%d Bit, 0x1C oder 28)",
                                            each.name, shownArgument(typed).c_str(), each.width));
        }
        values.push_back(std::uint32_t(*value));
    }
    const Decoded decoded = decodeCanRegisters(family, values, fcpu, call.bus.nodeDelayNs);
    if (!decoded.setting) {
        printMessage(canRefusalText(family, decoded.refusal));
        return kNoRow;
    }
    const DecodedSetting& setting = *decoded.setting;
    const CanRow& row = setting.row;
    for (const std::string& warning : decodeWarningTexts(setting, call.bus))
        printMessage(warning);
    const std::vector<std::string> inCode = decodeWarningTexts(setting, call.bus, TextFor::Build);
    switch (call.format) {
    case Format::Text:
        std::fputs((decodedSettingText(family, values, row.timing) + "\n" + canTimingText(row, fcpu, call.bus) + "\n")
                       .c_str(),
                   stdout);
        break;
    case Format::C:
        std::fputs(canSettingAsC(family, values, fcpu, row, call.bus, inCode).c_str(), stdout);
        break;
    case Format::Header:
        std::fputs(canSettingAsHeader(family, values, fcpu, row, call.name, call.bus, inCode)->c_str(), stdout);
        break;
    case Format::Csv:
    case Format::Json:
        writeRecord(call.format,
                    {"", fcpu, false, row, canTolerancePercent(row.timing), &family, values},
                    call.family != nullptr);
        break;
    }
    return kPrinted;
}
