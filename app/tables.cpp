// The UART and the CAN result table of the main window: their columns and
// how a search fills them.

#include "app/main_window.h"
#include "app/tables.h"
#include "calc/can_recommend.h"
#include "calc/can_timing.h"
#include "calc/result_order.h"

#include <pango/pango.h>

std::vector<ResultColumn<UartCandidate>> uartTableColumns()
{
    using Row = const UartCandidate&;
    return {
        {"BTR", Shown::Text, G_TYPE_INT, [](Row r, bool) -> double { return r.btr; }},
        {"BRR", Shown::Text, G_TYPE_INT, [](Row r, bool) -> double { return r.brr; }},
        {"BAUD", Shown::Text, G_TYPE_DOUBLE, [](Row r, bool) { return r.baud; }},
        {kErrorTitle, Shown::Text, G_TYPE_DOUBLE, [](Row r, bool) { return r.error; }},
    };
}

std::vector<ResultColumn<CanCandidate>> canTableColumns()
{
    using Row = const CanCandidate&;
    return {
        {"BRP", Shown::Text, G_TYPE_INT, [](Row r, bool) -> double { return r.brp; }},
        {"PRS", Shown::Text, G_TYPE_INT, [](Row r, bool) -> double { return r.prs; }},
        {"PHS1", Shown::Text, G_TYPE_INT, [](Row r, bool) -> double { return r.phs1; }},
        {"PHS2", Shown::Text, G_TYPE_INT, [](Row r, bool) -> double { return r.phs2; }},
        {"BAUD", Shown::Text, G_TYPE_DOUBLE, [](Row r, bool) { return r.baud; }},
        {kErrorTitle, Shown::Text, G_TYPE_DOUBLE, [](Row r, bool) { return r.error; }},
        {"Abtastpunkt[%]", Shown::Text, G_TYPE_DOUBLE, [](Row r, bool) { return r.samplePoint; }},
        // Settings without register bytes stay listed, greyed out.
        {nullptr, Shown::Sensitive, G_TYPE_BOOLEAN,
         [](Row r, bool) -> double { return canFieldsFit(r.prs, r.phs1, r.phs2); }},
        // The recommended setting, the one the table opens on, in bold.
        {nullptr, Shown::Weight, G_TYPE_INT,
         [](Row, bool opening) -> double {
             return opening ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL;
         }},
    };
}

void MainWindow::calcUart()
{
    std::vector<UartCandidate> rows = searchUart(fcpu, uart);
    orderByError(rows);
    const std::ptrdiff_t best = bestRowIndex(rows);
    uartTable.show(std::move(rows), best, false);
}

void MainWindow::calcCan()
{
    std::vector<CanCandidate> rows = searchCan(fcpu, can);
    orderByError(rows);
    // The table opens on the setting to use, selected, so that the register
    // displays show it at once; without one they show why there is none.
    const std::ptrdiff_t recommended = recommendedCanRow(rows, can);
    const bool anyRows = !rows.empty();
    canTableFcpu = fcpu;
    canTable.show(std::move(rows), recommended, true);
    if (recommended < 0)
        clearCanBytes(canNoSettingText(can, anyRows));
}
