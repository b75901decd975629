// The UART side of the main window beyond its table: the frame and the
// partner, the line under the table that describes the selected setting,
// and its copy as C.

#include "app/main_window.h"
#include "calc/code/c_text.h"
#include "calc/uart/text.h"

#include <gtkmm/clipboard.h>

UartFrame MainWindow::selectedFrame()
{
    return uartFrameNamed(frameCombo.get_active_text().raw()).value_or(defaultUartFrame());
}

UartPartner MainWindow::selectedPartner()
{
    // The items in the order of uartPartners().
    const int active = partnerCombo.get_active_row_number();
    return active >= 0 ? uartPartners()[static_cast<std::size_t>(active)] : uartPartners().front();
}

void MainWindow::showUartLine()
{
    const UartCandidate* row = uartResults.selectedRow();
    const std::string text = row ? uartRowText(*row, uartTableInputs) : uartNoChoice;
    if (uartLine.get_text().raw() != text) {
        uartLine.set_text(text);
        // Cut off at the page's width, the whole text in the tooltip.
        uartLine.set_tooltip_text(text);
    }
}

void MainWindow::clearUartSearch(const std::string& why)
{
    uartResults.showNoRows();
    uartSearched = false;
    uartNoChoice = why;
    showUartLine();
}

void MainWindow::onUartLinkChanged()
{
    // The rows stay those of the last search; their tolerance and the
    // choice follow the frame and the partner at once, the accuracies as
    // "Berechnen" read them.
    if (uartSearched)
        showUartSearch(uartTableFcpu, uartTableRate,
                       {selectedFrame(), uartTableInputs.clockAccuracyPercent, selectedPartner(),
                        uartTableInputs.partnerAccuracyPercent});
}

void MainWindow::onUartRowChanged()
{
    showUartLine();
}

void MainWindow::onCopyUart()
{
    if (const UartCandidate* row = uartResults.selectedRow())
        if (const std::optional<std::string> code = uartSettingAsC(uartTableFcpu, *row, uartTableInputs, TextFor::Copy))
            Gtk::Clipboard::get()->set_text(*code);
}
