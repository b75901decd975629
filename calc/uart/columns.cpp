#include "calc/uart/columns.h"

#include "calc/core/figure_rounding.h"
#include "calc/core/translated_later.h"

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
