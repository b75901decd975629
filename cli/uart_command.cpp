// varnolt-calc uart TAKT RATE: the UART table, or the chosen setting.

#include "invocation.h"
#include "record_writer.h"

#include "calc/code/c_text.h"
#include "calc/core/rate_match.h"
#include "calc/core/translated_later.h"
#include "calc/uart/columns.h"
#include "calc/uart/table.h"
#include "calc/uart/text.h"

#include <cstdio>

int runUart(const Invocation& call)
{
    const double fcpu = call.numbers[0], rate = call.numbers[1];
    // Code is written only for a clock and a rate it can stand for.
    if (call.format == Format::C || call.format == Format::Header) {
        if (!handableClock(fcpu))
            return usageError(clockFault(call.operands[0]));
        if (!positiveFinite(rate))
            return usageError(rateFault(N_("RATE"), call.operands[1]));
    }
    const UartInputs inputs{call.frame, call.bus.clockAccuracyPercent, call.partner, call.partnerAccuracyPercent};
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
    const std::string partner = call.format == Format::Json ? "\"" + uartPartnerKey(call.partner) + "\""
                                                            : uartPartnerKey(call.partner);
    // None given: the partner as accurate as this end, each taking half.
    const std::string partnerAccuracy =
        call.partnerAccuracyPercent ? writer.number(*call.partnerAccuracyPercent, false)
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
