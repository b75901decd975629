#include "main_window.h"

#include "app/shortcut.h"
#include "app/tables.h"
#include "calc/can_registers.h"
#include "calc/parse_number.h"
#include "calc/text_format.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/stock.h>
#include <libintl.h>

namespace {

Gtk::SpinButton& newSjwSpinButton()
{
    // The toolkit's range constructor gives the exact adjustment, climb
    // rate and digit count the SJW control wants (0..3, step 1, no decimals).
    GtkWidget* widget = gtk_spin_button_new_with_range(kSjwMin, kSjwMax, 1);
    return *Gtk::manage(Glib::wrap(GTK_SPIN_BUTTON(widget)));
}

// What the warning icon of an unreadable input says, with examples in the
// notation the input is read in.
std::string notANumberHint()
{
    const Notation notation = localeNotation();
    return formatText(gettext("Keine Zahl in der Schreibweise dieses Systems, z. B. %s oder %s"),
                      groupDigits("16000000", notation).c_str(),
                      ("9600" + notation.decimalPoint + "5").c_str());
}

void clearWarning(Gtk::Entry& entry)
{
    gtk_entry_set_icon_from_stock(entry.gobj(), GTK_ENTRY_ICON_SECONDARY, nullptr);
}

// Marks an input whose text does not parse with a warning icon at its end.
void showParsed(Gtk::Entry& entry, bool parsed)
{
    if (parsed) {
        clearWarning(entry);
        return;
    }
    entry.set_icon_from_stock(Gtk::Stock::DIALOG_WARNING, Gtk::ENTRY_ICON_SECONDARY);
    entry.set_icon_tooltip_text(notANumberHint(), Gtk::ENTRY_ICON_SECONDARY);
}

} // namespace

MainWindow::MainWindow()
    : Gtk::Window(Gtk::WINDOW_TOPLEVEL), spinbutton1(newSjwSpinButton()),
      uartTable(treeview1, uartTableColumns(), "menu_uart", "menuitem_uart_copy_row"),
      canTable(treeview2, canTableColumns(), "menu_can", "menuitem_copy_row")
{
    Build();
}

bool MainWindow::OnDeleteEvent(GdkEventAny*)
{
    // Leave the window alone: the process ends when the main loop returns.
    Gtk::Main::quit();
    return true;
}

bool MainWindow::OnMainWindowKeyPressEvent(GdkEventKey* event)
{
    if (!isControlShortcut(event, GDK_KEY_q))
        return false;
    return OnDeleteEvent(nullptr);  // as the close button does
}

void MainWindow::OnButton1Clicked()
{
    const auto clock = parseLocaleNumber(entry_fcpu.get_text().raw());
    const auto uartRate = parseLocaleNumber(entry_uart.get_text().raw());
    const auto canRate = parseLocaleNumber(entry_can.get_text().raw());
    showParsed(entry_fcpu, clock.has_value());
    showParsed(entry_uart, uartRate.has_value());
    showParsed(entry_can, canRate.has_value());
    // SJW and Oversampling follow the selected row again.
    sjwSetByUser = false;
    oversamplingSetByUser = false;
    // A table shows what the inputs as they stand give: nothing where an
    // input it needs cannot be read.
    if (!clock) {
        uartTable.showNoRows();
        canTable.showNoRows();
        clearCanBytes(gettext("Frequenz ist keine Zahl"));
        return;
    }
    fcpu = *clock;

    if (uartRate) {
        uart = *uartRate;
        calcUart();
    } else {
        uartTable.showNoRows();
    }
    if (canRate) {
        can = *canRate;
        calcCan();
    } else {
        canTable.showNoRows();
        clearCanBytes(gettext("CAN-Baud ist keine Zahl"));
    }
}

void MainWindow::OnInputEntryChanged(Gtk::Entry* entry)
{
    // The warning was about the text as it was when "Berechnen" read it.
    clearWarning(*entry);
}
