// The UART result table of the main window.

#include "app/main_window.h"
#include "calc/result_order.h"
#include "calc/result_table.h"
#include "calc/uart_search.h"

#include <gtk/gtk.h>

void MainWindow::setupUartTable()
{
    addResultColumns(treeview1, uartColumns, {"BTR", "BRR", "BAUD", "Fehler[%]"},
                     sigc::mem_fun(*this, &MainWindow::ColumnClickedUart));
}

void MainWindow::calcUart()
{
    // The old table goes first, so that two never fill memory at once;
    // nothing is drawn before the new one is in place.
    treeview1.unset_model();
    sortAdapterUart.reset();
    std::vector<UartCandidate> rows = searchUart(fcpu, uart);
    // The rows go into the store in the order the view shows first, so the
    // store needs no sort of its own; it is filled while no view holds it.
    orderByError(rows);
    const Glib::RefPtr<Gtk::ListStore> store = newResultStore(uartColumns);
    for (const UartCandidate& row : rows)
        gtk_list_store_insert_with_values(store->gobj(), nullptr, -1,
                                          uartColumns.btr.index(), row.btr,
                                          uartColumns.brr.index(), row.brr,
                                          uartColumns.baud.index(), row.baud,
                                          uartColumns.error.index(), row.error, -1);

    const std::vector<ColumnExtent> extents = columnExtents(rows);
    const std::ptrdiff_t best = bestRowIndex(rows);
    std::vector<UartCandidate>().swap(rows);
    fitResultColumns(treeview1, extents, false);
    sortAdapterUart = newSortAdapter(store);
    treeview1.set_model(sortAdapterUart);
    scrollToTop(treeview1, best);
}

void MainWindow::ColumnClickedUart(Gtk::TreeViewColumn* sender)
{
    sortByHeader(*sender, sortColumnUart, sortOrderUart, sortAdapterUart);
}
