// The UART side of the main window beyond its table: the frame, the line
// under the table that describes the selected setting, and its copy as C.

#include "app/main_window.h"
#include "calc/c_text.h"
#include "calc/uart_text.h"

#include <gtkmm/clipboard.h>

UartFrame MainWindow::selectedFrame()
{
    return uartFrameNamed(frameCombo.get_active_text().raw()).value_or(defaultUartFrame());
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

void MainWindow::onFrameChanged()
{
    // The rows stay those of the last search; their tolerance and the
    // choice follow the frame at once.
    if (uartSearched)
        showUartSearch(uartTableFcpu, uartTableRate,
                       {selectedFrame(), uartTableInputs.clockAccuracyPercent});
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
