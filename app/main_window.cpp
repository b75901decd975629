#include "main_window.h"

#include "app/shortcut.h"
#include "app/tables.h"
#include "calc/can/table.h"
#include "calc/can/text.h"
#include "calc/core/parse_number.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
#include "calc/uart/table.h"
#include "calc/uart/text.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/stock.h>

namespace {

Gtk::SpinButton& newSjwSpinButton()
{
    // The toolkit's range constructor gives the exact adjustment, climb
    // rate and digit count the SJW control wants (0..3, step 1, no decimals).
    const LengthRange values = familySjwValues(ownCanFamily());
    GtkWidget* widget = gtk_spin_button_new_with_range(values.min, values.max, 1);
    return *Gtk::manage(Glib::wrap(GTK_SPIN_BUTTON(widget)));
}

// What the warning icon of an unreadable input says, with examples in the
// notation the input is read in.
std::string notANumberHint()
{
    const Notation notation = localeNotation();
    return formatMessage("Keine Zahl in der Schreibweise dieses Systems, z. B. %s oder %s",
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

// A figure of an input that may be left empty (mayBeEmpty), not below 0:
// none where it is empty; where it is unreadable, none with its warning
// icon shown and unreadable set.
std::optional<double> readFigure(Gtk::Entry& entry, bool mayBeEmpty, bool& unreadable)
{
    const std::string text = entry.get_text().raw();
    std::optional<double> value;
    if (text.find_first_not_of(" \t") == std::string::npos && mayBeEmpty) {
        clearWarning(entry);
        return value;
    }
    value = parseLocaleNumber(text);
    if (value && !validBusValue(*value))
        value.reset();
    showParsed(entry, value.has_value());
    unreadable = !value;
    return value;
}

} // namespace

MainWindow::MainWindow()
    : Gtk::Window(Gtk::WINDOW_TOPLEVEL), sjwSpin(newSjwSpinButton()),
      uartResults(uartView, uartTableColumns(), "menu_uart", "menuitem_uart_copy_row"),
      canResults(canView, canTableColumns(canTableBus), "menu_can", "menuitem_copy_row")
{
    build();
    connectHandlers();
    showSjwQuanta();
}

MainWindow::~MainWindow()
{
    sjwChangedConnection.disconnect();
}

bool MainWindow::onDelete(GdkEventAny*)
{
    // Leave the window alone: the process ends when the main loop returns.
    Gtk::Main::quit();
    return true;
}

bool MainWindow::onKeyPress(GdkEventKey* event)
{
    if (!isControlShortcut(event, GDK_KEY_q))
        return false;
    return onDelete(nullptr);  // as the close button does
}

void MainWindow::onCalculate()
{
    // A node's cell still being edited counts as typed.
    networkPage.finishEditing();
    const auto clock = parseLocaleNumber(clockEntry.get_text().raw());
    const auto uartRate = parseLocaleNumber(uartEntry.get_text().raw());
    const auto canRate = parseLocaleNumber(canEntry.get_text().raw());
    showParsed(clockEntry, clock.has_value());
    showParsed(uartEntry, uartRate.has_value());
    showParsed(canEntry, canRate.has_value());
    // SJW and Oversampling follow the selected row again.
    sjwSetByUser = false;
    oversamplingSetByUser = false;
    // The network needs the CAN rate and the bus, its nodes have clocks of
    // their own; the clock accuracy counts for every node and for the UART.
    BusInputs bus;
    bool clockAccuracyUnreadable = false;
    const std::string busUnreadable = readBusInputs(bus, clockAccuracyUnreadable);
    bool asymmetryUnreadable = false;
    const std::optional<double> asymmetry = readFigure(asymmetryEntry, true, asymmetryUnreadable);
    if (!canRate)
        networkPage.clearPlan(translated("CAN-Baud ist keine Zahl"));
    else if (!busUnreadable.empty())
        networkPage.clearPlan(busUnreadable);
    else if (asymmetryUnreadable)
        networkPage.clearPlan(translated("Bitasymmetrie ist keine Zahl ab 0"));
    else
        networkPage.makePlan(*canRate, bus, asymmetry);
    // A table shows what the inputs as they stand give: nothing where an
    // input it needs cannot be read.
    if (!clock) {
        clearUartSearch(translated("Frequenz ist keine Zahl"));
        canResults.showNoRows();
        clearCanRegisters(translated("Frequenz ist keine Zahl"));
        return;
    }
    bool partnerAccuracyUnreadable = false;
    const std::optional<double> partnerAccuracy = readFigure(partnerAccuracyEntry, true, partnerAccuracyUnreadable);
    if (!uartRate)
        clearUartSearch(translated("UART-Baud ist keine Zahl"));
    else if (clockAccuracyUnreadable)
        clearUartSearch(busUnreadable);
    else if (partnerAccuracyUnreadable)
        clearUartSearch(translated("Genauigkeit der Gegenstelle ist keine Zahl ab 0"));
    else
        showUartSearch(*clock, *uartRate,
                       {selectedFrame(), bus.clockAccuracyPercent, selectedPartner(), partnerAccuracy});
    if (canRate && busUnreadable.empty()) {
        showCanSearch(*clock, *canRate, bus);
    } else {
        canResults.showNoRows();
        clearCanRegisters(canRate ? busUnreadable : translated("CAN-Baud ist keine Zahl"));
    }
}

std::string MainWindow::readBusInputs(BusInputs& bus, bool& clockAccuracyUnreadable)
{
    std::string why;
    // An empty length or accuracy asks for nothing; the node delay is
    // always needed.
    const auto read = [&](Gtk::Entry& entry, bool mayBeEmpty, const char* unreadable) {
        bool wrong = false;
        const std::optional<double> value = readFigure(entry, mayBeEmpty, wrong);
        if (wrong && why.empty())
            why = translated(unreadable);
        return value;
    };
    // In the order they are shown.
    bus.clockAccuracyPercent = read(clockAccuracyEntry, true, N_("Taktgenauigkeit ist keine Zahl ab 0"));
    clockAccuracyUnreadable = !why.empty();
    bus.lengthM = read(busLengthEntry, true, N_("Buslänge ist keine Zahl ab 0"));
    bus.nodeDelayNs =
        read(nodeDelayEntry, false, N_("Knotenverzögerung ist keine Zahl ab 0")).value_or(0);
    const SamplePointFault fault =
        readSamplePointRule(samplePointEntry.get_text().raw(), localeNotation(), bus.samplePoint);
    if (fault == SamplePointFault::None) {
        clearWarning(samplePointEntry);
    } else {
        const std::string reason = samplePointFaultText(fault, localeNotation());
        samplePointEntry.set_icon_from_stock(Gtk::Stock::DIALOG_WARNING, Gtk::ENTRY_ICON_SECONDARY);
        samplePointEntry.set_icon_tooltip_text(reason, Gtk::ENTRY_ICON_SECONDARY);
        if (why.empty())
            why = reason;
    }
    return why;
}

void MainWindow::showUartSearch(double fcpu, double uart, const UartInputs& inputs)
{
    uartResults.clear();
    SearchTable<UartCandidate> table = uartTable(fcpu, uart, inputs);
    uartTableFcpu = fcpu;
    uartTableRate = uart;
    uartTableInputs = inputs;
    uartNoChoice = table.opening < 0 ? uartNoChoiceText(table.rows, fcpu, uart, inputs) : "";
    uartSearched = true;
    // Opened on the chosen setting, selected, as the CAN table is.
    uartResults.show(std::move(table.rows), table.opening, true);
    showUartLine();
}

void MainWindow::showCanSearch(double fcpu, double can, const BusInputs& bus)
{
    canResults.clear();
    SearchTable<CanRow> table = canTable(ownCanFamily(), fcpu, can, bus);
    // The table opens on the setting to use, selected, so that the register
    // displays show it at once; without one they show why there is none.
    const std::string why = table.opening < 0 ? canNoOpeningText(ownCanFamily(), table, fcpu, can, bus) : "";
    canTableFcpu = fcpu;
    canTableRate = can;
    canTableBus = bus;
    canResults.show(std::move(table.rows), table.opening, true);
    if (!why.empty())
        clearCanRegisters(why);
}

void MainWindow::onInputEdited(Gtk::Entry* input)
{
    // The warning was about the text as it was when "Berechnen" read it.
    clearWarning(*input);
}
