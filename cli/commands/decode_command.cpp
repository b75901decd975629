// varnolt-calc decode [--controller NAME] TAKT WERT...: register values
// read back into their setting, CANBT1..CANBT3 without a family named.

#include "cli/command.h"
#include "cli/fd_records.h"
#include "cli/record_writer.h"

#include "calc/can/controller.h"
#include "calc/can/controller_text.h"
#include "calc/can/decode.h"
#include "calc/can/fd.h"
#include "calc/can/fd_text.h"
#include "calc/can/text.h"
#include "calc/can/timing.h"
#include "calc/code/c_text.h"
#include "calc/core/rate_match.h"
#include "calc/core/translated_later.h"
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

// An FD family's values of every register: both phases and the
// compensation read back.
int decodeFd(const DecodeCall& call, const CanFamily& family, const std::vector<std::uint32_t>& values)
{
    const double fcpu = call.fcpu;
    const CanFdDecoded decoded = decodeFamilyFd(family, values);
    if (!decoded.timing) {
        printMessage(canRefusalText(family, decoded.refusal));
        return kNoRow;
    }
    const CanFdTiming& timing = *decoded.timing;
    const auto rowOf = [&](const CanTiming& t) {
        CanRow row{t, canRateKbit(t, fcpu), 0, canSamplePoint(t)};
        row.maxBusLength = canMaxBusLength(t, fcpu, call.bus.nodeDelayNs);
        row.shownMaxBusLength = shownCanReach(t, fcpu, call.bus.nodeDelayNs);
        return row;
    };
    const CanRow arbitration = rowOf(timing.arbitration);
    CanRow data = rowOf(timing.data);
    data.tdc = timing.tdc;
    const DataDelayFault delay = canDataDelayFault(family, timing.data, timing.tdc, fcpu, call.bus.nodeDelayNs);
    data.suitsBus = delay == DataDelayFault::None;
    const CanFdInputs fd{data.rate, std::nullopt};
    std::vector<std::string> warnings = canFdSettingWarnings(arbitration, data, fcpu, arbitration.rate, call.bus, fd);
    std::vector<std::string> inCode =
        canFdSettingWarnings(arbitration, data, fcpu, arbitration.rate, call.bus, fd, TextFor::Build);
    if (delay != DataDelayFault::None) {
        warnings.push_back(dataDelayFaultText(delay));
        inCode.push_back(dataDelayFaultText(delay, TextFor::Build));
    }
    if (data.rate < arbitration.rate) {
        warnings.push_back(translated("die Datenphase ist langsamer als die Arbitrationsphase"));
        inCode.push_back(patternFor(TextFor::Build, N_("die Datenphase ist langsamer als die Arbitrationsphase")));
    }
    for (const std::string& warning : warnings)
        printMessage(warning);
    const FdRecords records{family, fcpu, std::nullopt, std::nullopt, call.bus, call.format, {&arbitration, &data}};
    switch (call.format) {
    case Format::Text: {
        std::fputs((canFdSettingLine(family, values, timing) + "\n" + canFdTimingText(arbitration, data, fcpu, call.bus)
                    + "\n")
                       .c_str(),
                   stdout);
        break;
    }
    case Format::C:
        std::fputs(canFdSettingAsC(family, values, fcpu, arbitration, data, call.bus, inCode).c_str(), stdout);
        break;
    case Format::Header:
        std::fputs(
            canFdSettingAsHeader(family, values, fcpu, arbitration, data, call.name, call.bus, inCode)->c_str(),
            stdout);
        break;
    case Format::Csv:
    case Format::Json:
        records.writePair(arbitration, data);
        break;
    }
    return kPrinted;
}

} // namespace

int runDecode(const Call& given)
{
    const DecodeCall call = readDecodeCall(given);
    const double fcpu = call.fcpu;
    if (!handableClock(fcpu))
        return usageError(clockFault(call.fcpuText));
    const CanFamily& family = call.family ? *call.family : ownCanFamily();
    const bool fd = call.values.size() > family.registers.size();
    const std::vector<FamilyRegister> registers = fd ? familyFdRegisters(family) : family.registers;
    std::vector<std::uint32_t> values;
    for (std::size_t reg = 0; reg < registers.size(); ++reg) {
        const std::string& typed = call.values[reg];
        const FamilyRegister& each = registers[reg];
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
    if (fd)
        return decodeFd(call, family, values);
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
