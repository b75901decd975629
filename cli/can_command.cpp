// varnolt-calc can TAKT KBIT: the CAN table with each row's bytes, or the
// recommended setting.

#include "invocation.h"
#include "record_writer.h"

#include "calc/c_text.h"
#include "calc/can_recommend.h"
#include "calc/can_registers.h"
#include "calc/can_text.h"
#include "calc/can_timing.h"
#include "calc/search_tables.h"
#include "calc/table_columns.h"
#include "calc/rate_match.h"
#include "calc/text_format.h"
#include "calc/translated_later.h"

#include <cstdio>

namespace {

// A byte as hexadecimal, in json as a number; none where there are no bytes.
std::string byteCell(const RecordWriter& writer, const std::optional<CanRegisters>& registers,
                     int CanRegisters::*field)
{
    const bool json = writer.format() == Format::Json;
    if (!registers)
        return json ? "null" : "";
    const int value = (*registers).*field;
    return json ? std::to_string(value) : toHex(value);
}

} // namespace

int runCan(const Invocation& call)
{
    const double fcpu = call.numbers[0], can = call.numbers[1];
    const BusInputs& bus = call.bus;
    // Code is written only for a clock and a rate it can stand for.
    if (call.format == Format::C || call.format == Format::Header) {
        if (!handableClock(fcpu))
            return usageError(clockFault(call.operands[0]));
        if (!positiveFinite(can))
            return usageError(rateFault(N_("KBIT"), call.operands[1]));
    }
    const SearchTable<CanCandidate> table = canTable(fcpu, can, bus);
    const std::vector<CanCandidate>& rows = table.rows;
    const bool onlyRecommended = call.best || call.format == Format::C || call.format == Format::Header;
    // A build must not go on with a timing that misses its bus.
    if (rows.empty() || (onlyRecommended && table.opening < 0)) {
        printMessage(canNoOpeningText(table, fcpu, can, bus, "; "));
        return kNoRow;
    }
    // With the SJW or the sampling mode prescribed, the best row that
    // takes it, in every format (none where no row does); the line says
    // what that costs the sample point.
    std::ptrdiff_t recommended = table.opening;
    if (call.sjw || call.oversampling) {
        recommended = canRowTaking(rows, fcpu, can, bus, call.sjw, call.oversampling);
        if (onlyRecommended && recommended < 0) {
            printMessage(canNoRowTakingText(rows, fcpu, can, bus, call.sjw, call.oversampling));
            return kNoRow;
        }
    }
    if (onlyRecommended && recommended != table.opening) {
        const double before = shownSamplePoint(rows[table.opening]), after = shownSamplePoint(rows[recommended]);
        if (after != before)
            printMessage(formatMessage("Abtastpunkt %s %% statt %s %%, damit die Vorgabe passt",
                                       fixedDecimalsFor(TextFor::Message, after, kSamplePointDecimals).c_str(),
                                       fixedDecimalsFor(TextFor::Message, before, kSamplePointDecimals).c_str()));
    }
    // Each row with its own SJW and sampling mode, unless overridden.
    const auto sjwOf = [&](const CanCandidate& row) { return call.sjw.value_or(chosenSjw(row)); };
    const auto oversamplingOf = [&](const CanCandidate& row) {
        return call.oversampling.value_or(chosenOversampling(row, can));
    };
    if (onlyRecommended) {
        // The recommended setting, or why it is not for use.
        const CanCandidate& row = rows[recommended];
        const int sjw = sjwOf(row);
        const bool oversampling = oversamplingOf(row);
        const CanRegisterFault fault = canRegisterFault(row, sjw, oversampling);
        if (fault != CanRegisterFault::None) {
            printMessage(canRegisterMessage(fault));
            return kNoRow;
        }
        for (const std::string& warning : canSettingWarnings(row, sjw, fcpu, can, bus))
            printMessage(warning);
        const std::vector<std::string> inCode = canSettingWarnings(row, sjw, fcpu, can, bus, TextFor::Build);
        if (call.format == Format::C) {
            std::fputs(canSettingAsC(fcpu, row, sjw, oversampling, bus, inCode)->c_str(), stdout);
            return kPrinted;
        }
        if (call.format == Format::Header) {
            const std::string prefix = call.name.empty() ? kCanHeaderPrefix : call.name;
            std::fputs(canSettingAsHeader(fcpu, row, sjw, oversampling, prefix, bus, inCode)->c_str(), stdout);
            return kPrinted;
        }
    }
    const std::vector<TableColumn<CanCandidate>>& columns = canColumns();
    std::vector<RecordField> fields;
    for (const TableColumn<CanCandidate>& column : columns)
        fields.push_back({column.key, column.title});
    for (const char* key : {"encodable", "recommended", "sjw", "smp", "tolerance_percent", "suits_bus",
                            "canbt1", "canbt2", "canbt3"})
        fields.push_back({key});
    RecordWriter writer(call.format, fields);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool isRecommended = static_cast<std::ptrdiff_t>(i) == recommended;
        if (call.best && !isRecommended)
            continue;
        const CanCandidate& row = rows[i];
        const int sjw = sjwOf(row);
        const bool oversampling = oversamplingOf(row);
        // Bytes only where they are for use.
        const std::optional<CanRegisters> registers =
            canSettingEncodable(row, sjw, oversampling) ? encodeCanRegisters(row, sjw, oversampling)
                                                        : std::nullopt;
        std::vector<std::string> cells;
        for (const TableColumn<CanCandidate>& column : columns)
            cells.push_back(column.integer ? writer.number(column.value(row), true)
                                           : writer.figure(column.value(row), shownValue(column, row), column.decimals));
        cells.push_back(writer.flag(registers.has_value()));
        cells.push_back(writer.flag(isRecommended));
        cells.push_back(writer.number(sjw, true));
        cells.push_back(writer.number(oversampling ? 1 : 0, true));
        cells.push_back(writer.figure(100 * canOscillatorTolerance(row.prs, row.phs1, row.phs2, sjw),
                                      shownCanTolerance(row, sjw, kCellDecimals), kCellDecimals));
        cells.push_back(writer.flag(row.suitsBus));
        cells.push_back(byteCell(writer, registers, &CanRegisters::canbt1));
        cells.push_back(byteCell(writer, registers, &CanRegisters::canbt2));
        cells.push_back(byteCell(writer, registers, &CanRegisters::canbt3));
        writer.record(cells);
        // The one setting in text: the window's row, then what the
        // register displays show of it.
        if (call.best && call.format == Format::Text && registers)
            std::fputs((canBytesLine(*registers, sjw, oversampling) + "\n").c_str(), stdout);
    }
    writer.finish();
    return kPrinted;
}
