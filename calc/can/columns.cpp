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

// The own controller's field of that role as a column of register values,
// named as its description names it.
template <Role role>
TableColumn<CanRow> fieldColumn()
{
    const char* name = familyField(ownCanFamily(), role)->name;
    return {name, familyNameKey(name), true, fieldValue<role>};
}

} // namespace

const std::vector<TableColumn<CanRow>>& canColumns()
{
    using Row = const CanRow&;
    static const std::vector<TableColumn<CanRow>> columns = {
        fieldColumn<Role::Prescaler>(),
        fieldColumn<Role::Prop>(),
        fieldColumn<Role::Phase1>(),
        fieldColumn<Role::Phase2>(),
        {N_("BAUD"), "rate_kbit", false, [](Row r) { return r.rate; }},
        {kErrorTitle, "error_percent", false, [](Row r) { return r.error; }},
        {N_("Abtastpunkt[%]"), "sample_point_percent", false, [](Row r) { return r.samplePoint; }},
        {N_("max. Buslänge[m]"), "max_bus_length_m", false, [](Row r) { return r.maxBusLength; },
         kReachDecimals, nullptr, [](Row r) { return r.shownMaxBusLength; }},
    };
    return columns;
}
