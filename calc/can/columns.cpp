#include "calc/can/columns.h"

#include "calc/core/figure_rounding.h"
#include "calc/core/translated_later.h"

namespace {

using Role = FamilyFieldRole;

template <Role role>
double fieldValue(const CanRow& row)
{
    return familyFieldValue(ownCanFamily(), role, row.timing);
}

} // namespace

const std::vector<TableColumn<CanRow>>& canColumns()
{
    using Row = const CanRow&;
    static const std::vector<TableColumn<CanRow>> columns = {
        {N_("BRP"), "brp", true, fieldValue<Role::Prescaler>},
        {N_("PRS"), "prs", true, fieldValue<Role::Prop>},
        {N_("PHS1"), "phs1", true, fieldValue<Role::Phase1>},
        {N_("PHS2"), "phs2", true, fieldValue<Role::Phase2>},
        {N_("BAUD"), "rate_kbit", false, [](Row r) { return r.rate; }},
        {kErrorTitle, "error_percent", false, [](Row r) { return r.error; }},
        {N_("Abtastpunkt[%]"), "sample_point_percent", false, [](Row r) { return r.samplePoint; }},
        {N_("max. Buslänge[m]"), "max_bus_length_m", false, [](Row r) { return r.maxBusLength; },
         kReachDecimals, nullptr, [](Row r) { return r.shownMaxBusLength; }},
    };
    return columns;
}
