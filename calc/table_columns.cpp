#include "table_columns.h"

#include "figure_rounding.h"
#include "translated_later.h"

const std::vector<TableColumn<UartCandidate>>& uartColumns()
{
    using Row = const UartCandidate&;
    static const std::vector<TableColumn<UartCandidate>> columns = {
        {N_("BTR"), "btr", true, [](Row r) -> double { return r.btr; }, kCellDecimals,
         N_("Abtastungen je Bit")},
        {N_("BRR"), "brr", true, [](Row r) -> double { return r.brr; }, kCellDecimals,
         N_("Taktteiler minus 1: Rate = Takt / (BTR · (BRR + 1))")},
        {N_("BAUD"), "rate", false, [](Row r) { return r.baud; }},
        {kErrorTitle, "error_percent", false, [](Row r) { return r.error; }},
        {N_("Toleranz[%]"), "tolerance_percent", false, [](Row r) { return r.tolerance; }, kCellDecimals,
         nullptr, [](Row r) { return r.shownTolerance; }},
    };
    return columns;
}

const std::vector<TableColumn<CanCandidate>>& canColumns()
{
    using Row = const CanCandidate&;
    static const std::vector<TableColumn<CanCandidate>> columns = {
        {N_("BRP"), "brp", true, [](Row r) -> double { return r.brp; }},
        {N_("PRS"), "prs", true, [](Row r) -> double { return r.prs; }},
        {N_("PHS1"), "phs1", true, [](Row r) -> double { return r.phs1; }},
        {N_("PHS2"), "phs2", true, [](Row r) -> double { return r.phs2; }},
        {N_("BAUD"), "rate_kbit", false, [](Row r) { return r.baud; }},
        {kErrorTitle, "error_percent", false, [](Row r) { return r.error; }},
        {N_("Abtastpunkt[%]"), "sample_point_percent", false, [](Row r) { return r.samplePoint; }},
        {N_("max. Buslänge[m]"), "max_bus_length_m", false, [](Row r) { return r.maxBusLength; },
         kReachDecimals, nullptr, [](Row r) { return r.shownMaxBusLength; }},
    };
    return columns;
}
