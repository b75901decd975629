// varnolt-calc can TAKT KBIT: the CAN table with each row's bytes, or the
// recommended setting.

#include "invocation.h"
#include "record_writer.h"

#include "calc/can/choice.h"
#include "calc/can/columns.h"
#include "calc/can/controller.h"
#include "calc/can/controller_text.h"
#include "calc/can/registers.h"
#include "calc/can/table.h"
#include "calc/can/text.h"
#include "calc/can/timing.h"
#include "calc/code/c_text.h"
#include "calc/core/rate_match.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"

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

// The family's rows, each with the SJW and sampling mode given for every
// row where given; its register values where the family takes them.
struct FamilyListed {
    FamilyTiming timing;
    CanCandidate figures;
    std::optional<std::vector<std::uint32_t>> values;
    bool choosable;
};

// varnolt-calc can --controller NAME: another family's table, in lengths
// of quanta and register values.
int runFamilyCan(const Invocation& call, const CanFamily& family)
{
    const double fcpu = call.numbers[0], can = call.numbers[1];
    const BusInputs& bus = call.bus;
    if (call.oversampling.value_or(false) && !familySamplesThrice(family)) {
        std::string names;
        for (const CanFamily& each : canFamilies())
            if (familySamplesThrice(each))
                names += (names.empty() ? "" : ", ") + std::string(each.name);
        return usageError(formatMessage("--oversampling: %s tastet nur einmal ab; dreifach tasten %s ab", family.name,
                                        names.c_str()));
    }
    const SearchTable<FamilyTableRow> table = familyTable(family, fcpu, can, bus);
    std::vector<FamilyListed> rows;
    std::vector<CanCandidate> figures;
    for (const FamilyTableRow& row : table.rows) {
        FamilyListed listed{row.timing, row.figures, std::nullopt, row.choosable};
        if (call.sjw)
            listed.timing.sjw = *call.sjw + 1;
        if (call.oversampling)
            listed.timing.threeSamples = *call.oversampling;
        const FamilyEncoded encoded = encodeFamilyTiming(family, listed.timing);
        if (encoded.refusal.kind == FamilyRefusal::Kind::None)
            listed.values = encoded.values;
        if (call.sjw)
            listed.figures.suitsBus = canSuitsBusAt(listed.figures, listed.timing.sjw - 1, fcpu, can, bus);
        listed.choosable = listed.values && familyTimingChoosable(listed.timing)
                           && (!bus.constrains() || listed.figures.suitsBus);
        rows.push_back(listed);
        figures.push_back(listed.figures);
    }
    const std::ptrdiff_t recommended = preferredCanRow(
        figures, [&](std::size_t i) { return rows[i].choosable; },
        [&](std::size_t i) { return rows[i].timing.sjw - 1; }, targetSamplePoint(bus, can));
    const bool onlyRecommended = call.best || call.format == Format::C || call.format == Format::Header;
    if (rows.empty() || (onlyRecommended && recommended < 0)) {
        if (rows.empty())
            printMessage(formatMessage("%s hat bei %s Hz keine Einstellung für %s kbit/s", family.name,
                                       shortDecimal(fcpu).c_str(), shortDecimal(can).c_str()));
        else if (call.sjw || call.oversampling)
            printMessage(formatMessage("%s hat bei %s Hz keine Einstellung für %s kbit/s, die zu wählen ist",
                                       family.name, shortDecimal(fcpu).c_str(), shortDecimal(can).c_str()));
        else
            printMessage(familyNoRowText(family, fcpu, can, bus));
        return kNoRow;
    }
    const auto toleranceOf = [](const FamilyListed& row) {
        return canTolerancePercent(row.figures.prs, row.figures.phs1, row.figures.phs2, row.timing.sjw - 1);
    };
    if (onlyRecommended) {
        const FamilyListed& row = rows[recommended];
        const int sjw = row.timing.sjw - 1;
        for (const std::string& warning : canSettingWarnings(row.figures, sjw, fcpu, can, bus))
            printMessage(warning);
        const std::vector<std::string> inCode = canSettingWarnings(row.figures, sjw, fcpu, can, bus, TextFor::Build);
        if (call.format == Format::C) {
            std::fputs(familySettingAsC(family, *row.values, fcpu, row.figures, sjw, row.timing.threeSamples, bus,
                                        inCode)
                           .c_str(),
                       stdout);
            return kPrinted;
        }
        if (call.format == Format::Header) {
            std::fputs(familySettingAsHeader(family, *row.values, fcpu, row.figures, sjw, row.timing.threeSamples,
                                             call.name, bus, inCode)
                           ->c_str(),
                       stdout);
            return kPrinted;
        }
    }
    // Each cell by its key: csv and json in the own table's order, every
    // family's keys at the end; text the timing first.
    const std::vector<const char*> keys = {
        "brp", "prs", "phs1", "phs2", "rate_kbit", "error_percent", "sample_point_percent", "max_bus_length_m",
        "encodable", "recommended", "sjw", "smp", "tolerance_percent", "suits_bus", "canbt1", "canbt2", "canbt3",
        "controller", "registers", "prescaler", "prop_tq", "phase1_tq", "phase2_tq", "sjw_tq", "tq_ns"};
    const std::vector<std::pair<const char*, const char*>> titled = {
        {"prescaler", N_("Vorteiler")}, {"prop_tq", N_("Prop[tq]")}, {"phase1_tq", N_("Phase1[tq]")},
        {"phase2_tq", N_("Phase2[tq]")}, {"sjw_tq", N_("SJW[tq]")}, {"smp", N_("SMP")},
        {"rate_kbit", N_("BAUD")}, {"error_percent", kErrorTitle}, {"sample_point_percent", N_("Abtastpunkt[%]")},
        {"tolerance_percent", N_("Toleranz[%]")}, {"max_bus_length_m", N_("max. Buslänge[m]")},
        {"registers", N_("Register")}};
    std::vector<RecordField> fields;
    if (call.format == Format::Text)
        for (const auto& [key, title] : titled)
            fields.push_back({key, title});
    else
        for (const char* key : keys)
            fields.push_back({key});
    RecordWriter writer(call.format, fields);
    const bool json = call.format == Format::Json;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool isRecommended = static_cast<std::ptrdiff_t>(i) == recommended;
        if (call.best && !isRecommended)
            continue;
        const FamilyListed& row = rows[i];
        const auto cell = [&](const std::string& key) -> std::string {
            const CanCandidate& f = row.figures;
            const FamilyTiming& t = row.timing;
            if (key == "rate_kbit")
                return writer.number(f.baud, false);
            if (key == "error_percent")
                return writer.number(f.error, false);
            if (key == "sample_point_percent")
                return writer.number(f.samplePoint, false);
            if (key == "max_bus_length_m")
                return writer.figure(f.maxBusLength, f.shownMaxBusLength, kReachDecimals);
            if (key == "encodable")
                return writer.flag(row.values.has_value());
            if (key == "recommended")
                return writer.flag(isRecommended);
            if (key == "smp")
                return writer.number(t.threeSamples ? 1 : 0, true);
            if (key == "tolerance_percent")
                return writer.figure(toleranceOf(row), shownCanTolerance(f, t.sjw - 1, kCellDecimals), kCellDecimals);
            if (key == "suits_bus")
                return writer.flag(f.suitsBus && canWithinTolerance(f, t.sjw - 1, fcpu, can, bus));
            if (key == "controller")
                return json ? "\"" + std::string(family.name) + "\"" : family.name;
            if (key == "registers") {
                const std::string text = !row.values            ? ""
                                         : call.format == Format::Text ? familyRegistersText(family, *row.values)
                                                                       : familyRegistersKey(family, *row.values);
                return json ? (row.values ? "\"" + text + "\"" : "null") : text;
            }
            if (key == "prescaler")
                return writer.number(t.divider, true);
            if (key == "prop_tq")
                return writer.number(t.prop, true);
            if (key == "phase1_tq")
                return writer.number(t.phase1, true);
            if (key == "phase2_tq")
                return writer.number(t.phase2, true);
            if (key == "sjw_tq")
                return writer.number(t.sjw, true);
            if (key == "tq_ns")
                return writer.number(canQuantumNs(f.brp, fcpu), false, 1);
            return json ? "null" : "";  // the own controller's register values
        };
        std::vector<std::string> cells;
        for (const RecordField& field : fields)
            cells.push_back(cell(field.key));
        writer.record(cells);
        if (call.best && call.format == Format::Text)
            std::fputs((familyRegistersText(family, *row.values) + formatMessage(" · SJW %d tq · %s", row.timing.sjw,
                                                                                 canSamplingText(row.timing.threeSamples).c_str())
                        + "\n")
                           .c_str(),
                       stdout);
    }
    writer.finish();
    return kPrinted;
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
    if (call.family && !isOwnCanFamily(*call.family))
        return runFamilyCan(call, *call.family);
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
    // With the family named, every family's keys at the end, as for the
    // others.
    if (call.family)
        for (const char* key : {"controller", "registers", "prescaler", "prop_tq", "phase1_tq", "phase2_tq", "sjw_tq",
                                "tq_ns"})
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
        cells.push_back(writer.figure(canTolerancePercent(row.prs, row.phs1, row.phs2, sjw),
                                      shownCanTolerance(row, sjw, kCellDecimals), kCellDecimals));
        cells.push_back(writer.flag(row.suitsBus && canWithinTolerance(row, sjw, fcpu, can, bus)));
        cells.push_back(byteCell(writer, registers, &CanRegisters::canbt1));
        cells.push_back(byteCell(writer, registers, &CanRegisters::canbt2));
        cells.push_back(byteCell(writer, registers, &CanRegisters::canbt3));
        if (call.family) {
            const bool json = call.format == Format::Json;
            const std::string values =
                registers ? familyRegistersKey(*call.family, {std::uint32_t(registers->canbt1),
                                                              std::uint32_t(registers->canbt2),
                                                              std::uint32_t(registers->canbt3)})
                          : "";
            cells.push_back(json ? "\"" + std::string(call.family->name) + "\"" : call.family->name);
            cells.push_back(json ? (registers ? "\"" + values + "\"" : "null") : values);
            for (int length : {row.brp + 1, row.prs + 1, row.phs1 + 1, row.phs2 + 1, sjw + 1})
                cells.push_back(writer.number(length, true));
            cells.push_back(writer.number(canQuantumNs(row.brp, fcpu), false, 1));
        }
        writer.record(cells);
        // The one setting in text: the window's row, then what the
        // register displays show of it.
        if (call.best && call.format == Format::Text && registers)
            std::fputs((canBytesLine(*registers, sjw, oversampling) + "\n").c_str(), stdout);
    }
    writer.finish();
    return kPrinted;
}
