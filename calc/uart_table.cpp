// The UART result table of the main window.

#include "app/main_window.h"
#include "calc/result_table.h"
#include "calc/uart_search.h"

#include <gtk/gtk.h>
#include <gtkmm/liststore.h>

void MainWindow::setupUartTable()
{
    addResultColumns(treeview1, uartColumns, {"BTR", "BRR", "BAUD", "Fehler[%]"},
                     sigc::mem_fun(*this, &MainWindow::ColumnClickedUart));
}

void MainWindow::calcUart()
{
    const std::vector<UartCandidate> rows = searchUart(fcpu, uart);

    // Filled while no view holds it and sorted once at the end.
    auto store = Gtk::ListStore::create(uartColumns);
    for (const UartCandidate& row : rows)
        gtk_list_store_insert_with_values(store->gobj(), nullptr, -1,
                                          uartColumns.btr.index(), row.btr,
                                          uartColumns.brr.index(), row.brr,
                                          uartColumns.baud.index(), row.baud,
                                          uartColumns.error.index(), row.error, -1);
    store->set_sort_column(uartColumns.error, Gtk::SORT_ASCENDING);

    sortAdapterUart = Gtk::TreeModelSort::create(store);
    treeview1.set_model(sortAdapterUart);
}

void MainWindow::ColumnClickedUart(Gtk::TreeViewColumn* sender)
{
    sortByHeader(*sender, sortColumnUart, sortOrderUart, sortAdapterUart);
}
