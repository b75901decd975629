#include "calc/can/columns.h"

#include "calc/core/figure_rounding.h"
#include "calc/core/translated_later.h"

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
