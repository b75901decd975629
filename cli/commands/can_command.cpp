// varnolt-calc can TAKT KBIT: a controller's CAN table with each row's
// register values, or the recommended setting.

#include "cli/command.h"
#include "cli/fd_records.h"
#include "cli/record_writer.h"

#include "calc/can/choice.h"
#include "calc/can/columns.h"
#include "calc/can/controller.h"
#include "calc/can/controller_text.h"
#include "calc/can/fd.h"
#include "calc/can/fd_text.h"
#include "calc/can/table.h"
#include "calc/can/text.h"
#include "calc/can/timing.h"
#include "calc/code/c_text.h"
#include "calc/core/rate_match.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"

#include <algorithm>
#include <cstdio>

namespace {

using Role = FamilyFieldRole;

// The records' keys: csv and json in the own controller's table's order,
// its register and field values (empty for other families) and every
// family's keys at the end where a family is named. The own controller's
// keys are its description's names.
struct OwnKeys {
    const char* sjw;
    std::vector<const char*> registers;
};

const OwnKeys& ownKeys()
{
    static const OwnKeys keys = [] {
        const CanFamily& own = ownCanFamily();
        OwnKeys named{familyNameKey(familyField(own, Role::Sjw)->name), {}};
        for (const FamilyRegister& reg : own.registers)
            named.registers.push_back(familyNameKey(reg.name));
        return named;
    }();
    return keys;
}
const std::vector<const char*> kFamilyKeys = {"controller", "registers", "prescaler", "prop_tq", "phase1_tq",
                                              "phase2_tq", "sjw_tq", "tq_ns"};

// What text shows of a family its texts name: the timing in lengths.
const std::vector<std::pair<const char*, const char*>> kLengthTitles = {
    {"prescaler", N_("Vorteiler")}, {"prop_tq", N_("Prop[tq]")}, {"phase1_tq", N_("Phase1[tq]")},
    {"phase2_tq", N_("Phase2[tq]")}, {"sjw_tq", N_("SJW[tq]")}, {"smp", N_("SMP")},
    {"rate_kbit", N_("BAUD")}, {"error_percent", kErrorTitle}, {"sample_point_percent", N_("Abtastpunkt[%]")},
    {"tolerance_percent", N_("Toleranz[%]")}, {"max_bus_length_m", N_("max. Buslänge[m]")},
    {"registers", N_("Register")}};

// What can is given: the clock and the rate, as typed and read, the
// controller (none named: the own), the bus, what every row is to take
// and what to write.
struct CanCall {
    std::string fcpuText, canText;
    double fcpu, can;
    const CanFamily* family;
    BusInputs bus;
    std::optional<int> sjw;  // the register value
    std::optional<bool> oversampling;
    bool best;
    Format format;
    std::string name;
    std::optional<double> dataRate;  // a CAN FD setting's
    std::optional<SamplePointRule> dataSamplePoint;
};

CanCall readCanCall(const Call& call)
{
    return {call.operands[0], call.operands[1], call.numbers[0],      call.numbers[1],
            familyOf(call),   busOf(call),      sjwOf(call),          oversamplingOf(call),
            bestOf(call),     formatOf(call),   nameOf(call),         dataRateOf(call),
            dataSamplePointOf(call)};
}

bool timesCanFd(const CanFamily& family)
{
    return family.fd.has_value();
}

// can with --data-rate: both phases of an FD family.
int runCanFd(const CanCall& call, const CanFamily& family)
{
    const double fcpu = call.fcpu, can = call.can, dataRate = *call.dataRate;
    const BusInputs& bus = call.bus;
    if (!family.fd)
        return usageError(formatMessage("--data-rate: %s kann kein CAN FD; CAN FD können %s", family.name,
                                        familyNames(timesCanFd).c_str()));
    if (call.sjw || call.oversampling)
        return usageError(translated("--sjw, --oversampling und --no-oversampling gelten nicht mit --data-rate"));
    if (!(dataRate >= can))
        return usageError(formatMessage("--data-rate %s: mindestens die Bitrate der Arbitrationsphase, %s kbit/s",
                                        shortDecimal(dataRate).c_str(), shortDecimal(can).c_str()));
    const CanFdInputs fd{dataRate, call.dataSamplePoint};
    const CanFdTable table = canFdTable(family, fcpu, can, bus, fd);
    const bool onlyRecommended = call.best || call.format == Format::C || call.format == Format::Header;
    if (table.arbitration.empty() || table.data.empty() || (onlyRecommended && table.dataChosen < 0)) {
        printMessage(table.arbitration.empty() ? canNoOpeningText(family, {table.arbitration, -1}, fcpu, can, bus, "; ")
                                               : canFdNoPairText(family, table, fcpu, can, bus, fd));
        return kNoRow;
    }
    const CanRow* chosenRows[] = {table.arbitrationChosen >= 0 ? &table.arbitration[table.arbitrationChosen] : nullptr,
                                  table.dataChosen >= 0 ? &table.data[table.dataChosen] : nullptr};
    const FdRecords records{family, fcpu, can, dataRate, bus, call.format, {chosenRows[0], chosenRows[1]}};
    if (onlyRecommended) {
        const CanRow& a = *chosenRows[0];
        const CanRow& d = *chosenRows[1];
        for (const std::string& warning : canFdSettingWarnings(a, d, fcpu, can, bus, fd))
            printMessage(warning);
        const std::vector<std::string> inCode = canFdSettingWarnings(a, d, fcpu, can, bus, fd, TextFor::Build);
        const std::vector<std::uint32_t> values = encodeFamilyFd(family, canFdTimingOf(a, d)).values;
        if (call.format == Format::C) {
            std::fputs(canFdSettingAsC(family, values, fcpu, a, d, bus, inCode).c_str(), stdout);
            return kPrinted;
        }
        if (call.format == Format::Header) {
            std::fputs(canFdSettingAsHeader(family, values, fcpu, a, d, call.name, bus, inCode)->c_str(), stdout);
            return kPrinted;
        }
        if (call.format != Format::Text) {
            records.writePair(a, d);
            return kPrinted;
        }
    }
    std::vector<RecordField> fields;
    for (const auto& [key, title] : kFdRowFields)
        fields.push_back({key, title});
    RecordWriter writer(call.format, fields);
    for (CanPhase phase : {CanPhase::Arbitration, CanPhase::Data}) {
        const std::vector<CanRow>& rows = phase == CanPhase::Data ? table.data : table.arbitration;
        const CanRow* other = chosenRows[phase == CanPhase::Arbitration];
        for (const CanRow& row : rows) {
            if (onlyRecommended && &row != chosenRows[phase == CanPhase::Data])
                continue;
            std::vector<std::string> cells;
            for (const RecordField& field : fields)
                cells.push_back(records.cell(writer, field.key, phase, row, other));
            writer.record(cells);
        }
    }
    writer.finish();
    if (onlyRecommended) {
        const CanFdTiming timing = canFdTimingOf(*chosenRows[0], *chosenRows[1]);
        std::fputs((canFdSettingLine(family, encodeFamilyFd(family, timing).values, timing) + "\n").c_str(), stdout);
    }
    return kPrinted;
}

std::vector<RecordField> recordFields(const CanCall& call, const CanFamily& family)
{
    std::vector<RecordField> fields;
    if (call.format == Format::Text && family.namedInTexts) {
        for (const auto& [key, title] : kLengthTitles)
            fields.push_back({key, title});
        return fields;
    }
    for (const TableColumn<CanRow>& column : canColumns())
        fields.push_back({column.key, column.title});
    for (const char* key : {"encodable", "recommended", ownKeys().sjw, "smp", "tolerance_percent", "suits_bus"})
        fields.push_back({key});
    for (const char* key : ownKeys().registers)
        fields.push_back({key});
    if (call.family)
        for (const char* key : kFamilyKeys)
            fields.push_back({key});
    return fields;
}

} // namespace

int runCan(const Call& given)
{
    const CanCall call = readCanCall(given);
    const double fcpu = call.fcpu, can = call.can;
    const BusInputs& bus = call.bus;
    const CanFamily& family = call.family ? *call.family : ownCanFamily();
    // Code is written only for a clock and a rate it can stand for.
    if (call.format == Format::C || call.format == Format::Header) {
        if (!handableClock(fcpu))
            return usageError(clockFault(call.fcpuText));
        if (!positiveFinite(can))
            return usageError(rateFault(N_("KBIT"), call.canText));
    }
    if (call.dataRate)
        return runCanFd(call, family);
    if (call.dataSamplePoint)
        return usageError(translated("--data-sample-point nur mit --data-rate"));
    if (call.oversampling.value_or(false) && !familySamplesThrice(family))
        return usageError(formatMessage("--oversampling: %s tastet nur einmal ab; dreifach tasten %s ab", family.name,
                                        familyNames(familySamplesThrice).c_str()));
    const SearchTable<CanRow> table = canTable(family, fcpu, can, bus);
    // With the SJW or the sampling mode prescribed, every row takes it, and
    // the best row that takes it is the one to take, in every format.
    const bool prescribed = call.sjw || call.oversampling;
    const std::optional<int> sjw = call.sjw ? std::optional(fieldLength(*call.sjw)) : std::nullopt;
    const std::vector<CanRow> rows =
        prescribed ? canRowsTaking(family, table.rows, fcpu, can, bus, sjw, call.oversampling) : table.rows;
    const std::ptrdiff_t recommended = prescribed ? canRowTaking(rows, can, bus) : table.opening;
    const bool onlyRecommended = call.best || call.format == Format::C || call.format == Format::Header;
    // A build must not go on with a timing that misses its bus.
    if (rows.empty() || (onlyRecommended && recommended < 0)) {
        printMessage(prescribed && !rows.empty()
                         ? canNoRowTakingText(family, table, fcpu, can, bus, sjw, call.oversampling, "; ")
                         : canNoOpeningText(family, table, fcpu, can, bus, "; "));
        return kNoRow;
    }
    if (onlyRecommended && recommended != table.opening && table.opening >= 0 && !family.namedInTexts) {
        const double before = shownSamplePoint(table.rows[table.opening].timing),
                     after = shownSamplePoint(rows[recommended].timing);
        if (after != before)
            printMessage(formatMessage("Abtastpunkt %s %% statt %s %%, damit die Vorgabe passt",
                                       fixedDecimalsFor(TextFor::Message, after, kSamplePointDecimals).c_str(),
                                       fixedDecimalsFor(TextFor::Message, before, kSamplePointDecimals).c_str()));
    }
    if (onlyRecommended) {
        const CanRow& row = rows[recommended];
        for (const std::string& warning : canSettingWarnings(row, fcpu, can, bus))
            printMessage(warning);
        const std::vector<std::string> inCode = canSettingWarnings(row, fcpu, can, bus, TextFor::Build);
        const std::vector<std::uint32_t> values = encodeFamilyTiming(family, row.timing).values;
        if (call.format == Format::C) {
            std::fputs(canSettingAsC(family, values, fcpu, row, bus, inCode).c_str(), stdout);
            return kPrinted;
        }
        if (call.format == Format::Header) {
            std::fputs(canSettingAsHeader(family, values, fcpu, row, call.name, bus, inCode)->c_str(), stdout);
            return kPrinted;
        }
    }
    const std::vector<RecordField> fields = recordFields(call, family);
    RecordWriter writer(call.format, fields);
    const bool json = call.format == Format::Json;
    // The own controller's register columns hold values of its rows alone.
    const bool ownColumns = &family == &ownCanFamily();
    // What each field holds, found by its key once.
    enum class Cell { Column, Encodable, Recommended, Sjw, Smp, Tolerance, SuitsBus, Register, Controller,
                      Registers, Prescaler, Prop, Phase1, Phase2, SjwTq, QuantumNs };
    struct Slot {
        Cell cell;
        std::size_t index = 0;  // Column: of canColumns; Register: the register
    };
    const std::vector<std::pair<const char*, Cell>> named = {
        {"encodable", Cell::Encodable}, {"recommended", Cell::Recommended}, {ownKeys().sjw, Cell::Sjw},
        {"smp", Cell::Smp}, {"tolerance_percent", Cell::Tolerance}, {"suits_bus", Cell::SuitsBus},
        {"controller", Cell::Controller}, {"registers", Cell::Registers}, {"prescaler", Cell::Prescaler},
        {"prop_tq", Cell::Prop}, {"phase1_tq", Cell::Phase1}, {"phase2_tq", Cell::Phase2},
        {"sjw_tq", Cell::SjwTq}, {"tq_ns", Cell::QuantumNs}};
    std::vector<Slot> slots;
    for (const RecordField& field : fields) {
        const std::vector<TableColumn<CanRow>>& columns = canColumns();
        const std::vector<const char*>& registers = ownKeys().registers;
        const auto column = std::find_if(columns.begin(), columns.end(),
                                         [&](const TableColumn<CanRow>& c) { return field.key == c.key; });
        const auto reg = std::find_if(registers.begin(), registers.end(),
                                      [&](const char* key) { return field.key == key; });
        if (column != columns.end())
            slots.push_back({Cell::Column, std::size_t(column - columns.begin())});
        else if (reg != registers.end())
            slots.push_back({Cell::Register, std::size_t(reg - registers.begin())});
        else
            slots.push_back({std::find_if(named.begin(), named.end(), [&](const auto& n) { return field.key == n.first; })
                                 ->second});
    }
    const std::string none = json ? "null" : "";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool isRecommended = static_cast<std::ptrdiff_t>(i) == recommended;
        if (call.best && !isRecommended)
            continue;
        const CanRow& row = rows[i];
        const CanTiming& t = row.timing;
        // Register values only where they are for use.
        const std::optional<std::vector<std::uint32_t>> values =
            row.encodable ? std::optional(encodeFamilyTiming(family, t).values) : std::nullopt;
        const auto cell = [&](const Slot& slot) -> std::string {
            switch (slot.cell) {
            case Cell::Column: {
                const TableColumn<CanRow>& column = canColumns()[slot.index];
                if (column.integer && !ownColumns)
                    return none;
                return column.integer ? writer.number(column.value(row), true)
                                      : writer.figure(column.value(row), shownValue(column, row), column.decimals);
            }
            case Cell::Encodable:
                return writer.flag(values.has_value());
            case Cell::Recommended:
                return writer.flag(isRecommended);
            case Cell::Sjw:
                return ownColumns ? writer.number(familyFieldValue(family, Role::Sjw, t), true) : none;
            case Cell::Smp:
                return writer.number(t.threeSamples ? 1 : 0, true);
            case Cell::Tolerance:
                return writer.figure(canTolerancePercent(t), shownCanTolerance(t, kCellDecimals), kCellDecimals);
            case Cell::SuitsBus:
                return writer.flag(row.suitsBus && canWithinTolerance(row, fcpu, can, bus));
            case Cell::Register: {
                if (!ownColumns || !values)
                    return none;
                const int value = int((*values)[slot.index]);
                return json ? std::to_string(value) : toHex(value);
            }
            case Cell::Controller:
                return json ? "\"" + std::string(family.name) + "\"" : family.name;
            case Cell::Registers: {
                const std::string text = !values                       ? ""
                                         : call.format == Format::Text ? familyRegistersText(family, *values)
                                                                       : familyRegistersKey(family, *values);
                return json ? (values ? "\"" + text + "\"" : "null") : text;
            }
            case Cell::Prescaler:
                return writer.number(familyDivider(family, t), true);
            case Cell::Prop:
                return writer.number(t.prop, true);
            case Cell::Phase1:
                return writer.number(t.phase1, true);
            case Cell::Phase2:
                return writer.number(t.phase2, true);
            case Cell::SjwTq:
                return writer.number(t.sjw, true);
            case Cell::QuantumNs:
                return writer.number(canQuantumNs(t, fcpu), false, 1);
            }
            return none;
        };
        std::vector<std::string> cells;
        for (const Slot& slot : slots)
            cells.push_back(cell(slot));
        writer.record(cells);
        // The one setting in text: the row, then its register values.
        if (call.best && call.format == Format::Text && values)
            std::fputs((canSettingLine(family, *values, t) + "\n").c_str(), stdout);
    }
    writer.finish();
    return kPrinted;
}
