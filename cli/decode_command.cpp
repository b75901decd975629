// varnolt-calc decode TAKT CANBT1 CANBT2 CANBT3: register bytes read back
// into their setting.

#include "invocation.h"
#include "record_writer.h"

#include "calc/c_text.h"
#include "calc/can_decode.h"
#include "calc/can_text.h"
#include "calc/can_timing.h"
#include "calc/network_columns.h"
#include "calc/rate_match.h"
#include "calc/text_format.h"

#include <cstdio>

namespace {

// The plan's columns but the network's own (name, clock, fixed): one list
// of keys for decode and network. No wanted rate: no error to give.
void writeRecord(Format format, const PlannedNode& node)
{
    const bool json = format == Format::Json;
    std::vector<RecordField> fields;
    std::vector<std::string> cells;
    for (const NetworkColumn& column : networkColumns()) {
        const std::string key = column.key;
        if (key == "name" || key == "clock_hz" || key == "fixed")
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

} // namespace

int runDecode(const Invocation& call)
{
    const double fcpu = call.numbers[0];
    if (!handableClock(fcpu))
        return usageError(clockFault(call.operands[0]));
    int bytes[3];
    for (int i = 0; i < 3; ++i) {
        const std::string what = "CANBT" + std::to_string(i + 1);
        if (const std::optional<LeadingZero> value = leadingZeroInteger(call.operands[i + 1]))
            return usageError(what + " " + leadingZeroText(std::string(trimmedSpace(call.operands[i + 1])), *value, true));
        const std::optional<int> byte = parseRegisterByte(call.operands[i + 1]);
        if (!byte || *byte > 255)
            return usageError(formatMessage("CANBT%d \"%s\" ist kein Byte (0 bis 255, 0x1E oder 30)", i + 1,
                                            shownArgument(call.operands[i + 1]).c_str()));
        bytes[i] = *byte;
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
                     100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, setting.sjw),
                     {bytes[0], bytes[1], bytes[2]}});
        break;
    }
    return kPrinted;
}
