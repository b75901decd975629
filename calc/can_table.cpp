// The CAN result table of the main window.

#include "app/main_window.h"
#include "calc/can_search.h"
#include "calc/result_table.h"

#include <gtk/gtk.h>
#include <gtkmm/liststore.h>

void MainWindow::setupCanTable()
{
    addResultColumns(treeview2, canColumns, {"BRP", "PRS", "PHS1", "PHS2", "BAUD", "Fehler[%]"},
                     sigc::mem_fun(*this, &MainWindow::ColumnClickedCan));
}

void MainWindow::calcCan()
{
    const std::vector<CanCandidate> rows = searchCan(fcpu, can);

    // Filled while no view holds it and sorted once at the end.
    auto store = Gtk::ListStore::create(canColumns);
    for (const CanCandidate& row : rows)
        gtk_list_store_insert_with_values(store->gobj(), nullptr, -1,
                                          canColumns.brp.index(), row.brp,
                                          canColumns.prs.index(), row.prs,
                                          canColumns.phs1.index(), row.phs1,
                                          canColumns.phs2.index(), row.phs2,
                                          canColumns.baud.index(), row.baud,
                                          canColumns.error.index(), row.error, -1);
    store->set_sort_column(canColumns.error, Gtk::SORT_ASCENDING);

    sortAdapterCan = Gtk::TreeModelSort::create(store);
    treeview2.set_model(sortAdapterCan);
}

void MainWindow::ColumnClickedCan(Gtk::TreeViewColumn* sender)
{
    sortByHeader(*sender, sortColumnCan, sortOrderCan, sortAdapterCan);
}
