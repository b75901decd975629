#include "cli/fd_records.h"

#include "calc/can/controller_text.h"
#include "calc/can/fd.h"
#include "calc/can/fd_text.h"
#include "calc/can/timing.h"
#include "calc/core/table_column.h"
#include "calc/core/translated_later.h"

const std::vector<std::pair<const char*, const char*>> kFdRowFields = {
    {"phase", N_("Phase")}, {"controller", nullptr}, {"prescaler", N_("Vorteiler")}, {"prop_tq", N_("Prop[tq]")},
    {"phase1_tq", N_("Phase1[tq]")}, {"phase2_tq", N_("Phase2[tq]")}, {"sjw_tq", N_("SJW[tq]")},
    {"tq_ns", nullptr}, {"rate_kbit", N_("BAUD")}, {"error_percent", kErrorTitle},
    {"sample_point_percent", N_("Abtastpunkt[%]")}, {"tolerance_percent", N_("Toleranz[%]")},
    {"tolerance_condition", N_("Bedingung")}, {"tdc", nullptr}, {"tdco", N_("TDCO")},
    {"max_bus_length_m", N_("max. Buslänge[m]")}, {"encodable", nullptr}, {"suits_bus", nullptr},
    {"recommended", nullptr}, {"registers", N_("Register")}};
const std::vector<const char*> kFdPairKeys = {
    "controller", "rate_kbit", "error_percent", "sample_point_percent", "max_bus_length_m", "prescaler", "prop_tq",
    "phase1_tq", "phase2_tq", "sjw_tq", "tq_ns", "data_rate_kbit", "data_error_percent",
    "data_sample_point_percent", "data_prescaler", "data_prop_tq", "data_phase1_tq", "data_phase2_tq",
    "data_sjw_tq", "data_tq_ns", "tdc", "tdco", "tolerance_percent", "tolerance_condition", "suits_bus",
    "registers"};

// A row's cells by key: the row of that phase, the pair it makes with
// the other phase's chosen row where there is one.
std::string FdRecords::cell(const RecordWriter& writer, const std::string& key, CanPhase phase, const CanRow& row,
                            const CanRow* other) const
{
    const bool json = format == Format::Json;
    const std::string none = json ? "null" : "";
    const CanRow* a = phase == CanPhase::Arbitration ? &row : other;
    const CanRow* d = phase == CanPhase::Data ? &row : other;
    const CanTiming& t = row.timing;
    const bool pair = a && d;
    const bool encodable = pair && a->encodable && d->encodable;
    if (key == "phase")
        return json ? (phase == CanPhase::Data ? "\"data\"" : "\"arbitration\"")
                    : (phase == CanPhase::Data ? "data" : "arbitration");
    if (key == "controller")
        return json ? "\"" + std::string(family.name) + "\"" : family.name;
    if (key == "prescaler")
        return writer.number(familyDivider(family, t), true);
    if (key == "prop_tq")
        return writer.number(t.prop, true);
    if (key == "phase1_tq")
        return writer.number(t.phase1, true);
    if (key == "phase2_tq")
        return writer.number(t.phase2, true);
    if (key == "sjw_tq")
        return writer.number(t.sjw, true);
    if (key == "tq_ns")
        return writer.number(canQuantumNs(t, fcpu), false, 1);
    if (key == "rate_kbit")
        return writer.number(row.rate, false);
    if (key == "error_percent")
        return can ? writer.number(row.error, false) : none;
    if (key == "sample_point_percent")
        return writer.number(row.samplePoint, false);
    if (key == "max_bus_length_m")
        return phase == CanPhase::Arbitration ? writer.figure(row.maxBusLength, row.shownMaxBusLength, kReachDecimals)
                                              : none;
    if (key == "tdc")
        return d ? writer.flag(d->tdc.on) : none;
    if (key == "tdco")
        return d && d->tdc.on ? writer.number(d->tdc.offset, true) : none;
    if (key == "encodable")
        return writer.flag(row.encodable);
    if (key == "recommended")
        return writer.flag(&row == chosen[phase == CanPhase::Data]);
    if (!pair)
        return none;
    const CanFdTolerance tolerance = canFdTolerance(a->timing, d->timing);
    if (key == "tolerance_percent")
        return writer.figure(tolerance.percent, shownCanFdTolerance(a->timing, d->timing, kCellDecimals),
                             kCellDecimals);
    if (key == "tolerance_condition")
        return writer.number(tolerance.condition, true);
    if (key == "suits_bus")
        return writer.flag(a->suitsBus && d->suitsBus
                           && canFdErrorAgainstTolerance(*a, *d, fcpu, can.value_or(a->rate), dataRate.value_or(d->rate),
                                                         bus.clockAccuracyPercent.value_or(0))
                                  <= 0);
    if (key == "registers") {
        if (!encodable)
            return none;
        const std::vector<std::uint32_t> values = encodeFamilyFd(family, canFdTimingOf(*a, *d)).values;
        const std::string text = format == Format::Text ? familyRegistersText(family, values)
                                                             : familyRegistersKey(family, values);
        return json ? "\"" + text + "\"" : text;
    }
    return none;
}

void FdRecords::writePair(const CanRow& arbitration, const CanRow& data) const
{
    std::vector<RecordField> fields;
    std::vector<std::string> cells;
    const RecordWriter figures(format, {});
    for (const char* key : kFdPairKeys) {
        const std::string name = key;
        fields.push_back({name});
        cells.push_back(name.rfind("data_", 0) == 0 ? cell(figures, name.substr(5), CanPhase::Data, data, &arbitration)
                                                    : cell(figures, name, CanPhase::Arbitration, arbitration, &data));
    }
    RecordWriter writer(format, fields);
    writer.record(cells);
    writer.finish();
}
