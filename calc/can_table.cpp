// The CAN result table of the main window.

#include "app/main_window.h"
#include "calc/can_recommend.h"
#include "calc/can_registers.h"
#include "calc/can_search.h"
#include "calc/can_timing.h"
#include "calc/result_order.h"
#include "calc/result_table.h"

#include <gtk/gtk.h>
#include <pango/pango.h>

void MainWindow::setupCanTable()
{
    addResultColumns(treeview2, canColumns,
                     {"BRP", "PRS", "PHS1", "PHS2", "BAUD", "Fehler[%]", "Abtastpunkt[%]"},
                     sigc::mem_fun(*this, &MainWindow::ColumnClickedCan));
    // Settings without register bytes stay listed, greyed out; the
    // recommended one stands out in bold.
    for (Gtk::TreeViewColumn* column : treeview2.get_columns()) {
        column->add_attribute(*column->get_first_cell_renderer(), "sensitive",
                              canColumns.encodable.index());
        column->add_attribute(*column->get_first_cell_renderer(), "weight",
                              canColumns.weight.index());
    }
}

void MainWindow::calcCan()
{
    // The old table goes first, so that two never fill memory at once;
    // nothing is drawn before the new one is in place.
    treeview2.unset_model();
    sortAdapterCan.reset();
    std::vector<CanCandidate> rows = searchCan(fcpu, can);
    // The rows go into the store in the order the view shows first, so the
    // store needs no sort of its own; it is filled while no view holds it.
    orderByError(rows);
    const std::ptrdiff_t recommended = recommendedCanRow(rows, can);
    const Glib::RefPtr<Gtk::ListStore> store = newResultStore(canColumns);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CanCandidate& row = rows[i];
        const int weight = std::ptrdiff_t(i) == recommended ? PANGO_WEIGHT_BOLD
                                                            : PANGO_WEIGHT_NORMAL;
        gtk_list_store_insert_with_values(store->gobj(), nullptr, -1,
                                          canColumns.brp.index(), row.brp,
                                          canColumns.prs.index(), row.prs,
                                          canColumns.phs1.index(), row.phs1,
                                          canColumns.phs2.index(), row.phs2,
                                          canColumns.baud.index(), row.baud,
                                          canColumns.error.index(), row.error,
                                          canColumns.samplePoint.index(), row.samplePoint,
                                          canColumns.encodable.index(),
                                          gboolean(canFieldsFit(row.prs, row.phs1, row.phs2)),
                                          canColumns.weight.index(), weight, -1);
    }

    canTableFcpu = fcpu;
    fitResultColumns(treeview2, columnExtents(rows), recommended >= 0);
    sortAdapterCan = newSortAdapter(store);
    treeview2.set_model(sortAdapterCan);
    // The table opens on the setting to use, selected, so that the register
    // displays show it at once; without one they show why there is none.
    if (recommended < 0) {
        clearCanBytes(canNoSettingText(can, !rows.empty()));
        return;
    }
    Gtk::TreeModel::Path path;
    path.push_back(static_cast<int>(recommended));
    treeview2.set_cursor(path);
    scrollToTop(treeview2, recommended);
}

void MainWindow::ColumnClickedCan(Gtk::TreeViewColumn* sender)
{
    sortByHeader(*sender, sortColumnCan, sortOrderCan, sortAdapterCan);
}
