#include "main_window.h"

#include "calc/parse_number.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>

namespace {

Gtk::SpinButton& newSjwSpinButton()
{
    // The toolkit's range constructor gives the exact adjustment, climb
    // rate and digit count the SJW control wants (0..3, step 1, no decimals).
    GtkWidget* widget = gtk_spin_button_new_with_range(0, 3, 1);
    return *Gtk::manage(Glib::wrap(GTK_SPIN_BUTTON(widget)));
}

} // namespace

MainWindow::MainWindow()
    : Gtk::Window(Gtk::WINDOW_TOPLEVEL), spinbutton1(newSjwSpinButton())
{
    Build();
    setupUartTable();
    setupCanTable();
}

bool MainWindow::OnDeleteEvent(GdkEventAny*)
{
    // Leave the window alone: the process ends when the main loop returns.
    Gtk::Main::quit();
    return true;
}

void MainWindow::OnButton1Clicked()
{
    const auto clock = parseLocaleNumber(entry_fcpu.get_text().raw());
    if (!clock)
        return;
    fcpu = *clock;

    if (const auto uartRate = parseLocaleNumber(entry_uart.get_text().raw())) {
        uart = *uartRate;
        calcUart();
    }
    if (const auto canRate = parseLocaleNumber(entry_can.get_text().raw())) {
        can = *canRate;
        calcCan();
    }
}
