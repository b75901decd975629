// varnolt-calc uart TAKT RATE: the UART table, or the chosen setting.

#include "cli/command.h"
#include "cli/record_writer.h"

#include "calc/code/c_text.h"
#include "calc/core/rate_match.h"
#include "calc/core/translated_later.h"
#include "calc/uart/columns.h"
#include "calc/uart/table.h"
#include "calc/uart/text.h"

#include <cstdio>

namespace {

// What uart is given: the clock and the rate, as typed and read, the link
// and what to write.
struct UartCall {
    std::string fcpuText, rateText;
    double fcpu, rate;
    UartInputs inputs;
    bool best;
    Format format;
    std::string name;
};

UartCall readUartCall(const Call& call)
{
    return {call.operands[0], call.operands[1], call.numbers[0], call.numbers[1],
            UartInputs{frameOf(call), busOf(call).clockAccuracyPercent, partnerOf(call), partnerAccuracyOf(call)},
            bestOf(call), formatOf(call), nameOf(call)};
}

} // namespace

int runUart(const Call& given)
{
    const UartCall call = readUartCall(given);
    const double fcpu = call.fcpu, rate = call.rate;
    // Code is written only for a clock and a rate it can stand for.
    if (call.format == Format::C || call.format == Format::Header) {
        if (!handableClock(fcpu))
            return usageError(clockFault(call.fcpuText));
        if (!positiveFinite(rate))
            return usageError(rateFault(N_("RATE"), call.rateText));
    }
    const UartInputs& inputs = call.inputs;
    const auto [rows, chosen] = uartTable(fcpu, rate, inputs);
    const bool onlyChosen = call.best || call.format == Format::C || call.format == Format::Header;
    // A build must not go on with a setting its receiver cannot use.
    if (rows.empty() || (onlyChosen && chosen < 0)) {
        printMessage(uartNoChoiceText(rows, fcpu, rate, inputs));
        return kNoRow;
    }
    if (call.format == Format::C) {
        std::fputs(uartSettingAsC(fcpu, rows[chosen], inputs)->c_str(), stdout);
        return kPrinted;
    }
    if (call.format == Format::Header) {
        const std::string prefix = call.name.empty() ? kUartHeaderPrefix : call.name;
        std::fputs(uartSettingAsHeader(fcpu, rows[chosen], inputs, prefix)->c_str(), stdout);
        return kPrinted;
    }
    const std::vector<TableColumn<UartCandidate>>& columns = uartColumns();
    std::vector<RecordField> fields;
    for (const TableColumn<UartCandidate>& column : columns)
        fields.push_back({column.key, column.title});
    // The tolerance is the link's: csv and json name the partner it is for.
    fields.push_back({"partner"});
    fields.push_back({"partner_accuracy_percent"});
    fields.push_back({"suits"});
    fields.push_back({"recommended"});
    RecordWriter writer(call.format, fields);
    const std::string partner = call.format == Format::Json ? "\"" + uartPartnerKey(inputs.partner) + "\""
                                                            : uartPartnerKey(inputs.partner);
    // None given: the partner as accurate as this end, each taking half.
    const std::string partnerAccuracy =
        inputs.partnerAccuracyPercent ? writer.number(*inputs.partnerAccuracyPercent, false)
                                    : call.format == Format::Json ? "null" : "";
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool isChosen = static_cast<std::ptrdiff_t>(i) == chosen;
        if (call.best && !isChosen)
            continue;
        cells.clear();
        for (const TableColumn<UartCandidate>& column : columns)
            cells.push_back(column.integer ? writer.number(column.value(rows[i]), true)
                                           : writer.figure(column.value(rows[i]), shownValue(column, rows[i]),
                                                           column.decimals));
        cells.push_back(partner);
        cells.push_back(partnerAccuracy);
        cells.push_back(writer.flag(rows[i].suits));
        cells.push_back(writer.flag(isChosen));
        writer.record(cells);
    }
    writer.finish();
    return kPrinted;
}
