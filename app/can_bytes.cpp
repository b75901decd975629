// The CAN register displays of the main window and the timing line under
// them, fed from the CAN table's selected row, SJW and Oversampling.

#include "app/main_window.h"
#include "calc/can_registers.h"
#include "calc/can_timing.h"

#include <gtkmm/clipboard.h>

namespace {

// A label relays out the whole pane whenever its text is set: only set
// what changed.
void showText(Gtk::Label& label, const std::string& text)
{
    if (label.get_text().raw() != text)
        label.set_text(text);
}

} // namespace

void MainWindow::calcCanBytes()
{
    const CanCandidate* row = canTable.selectedRow();
    if (!row)
        return;
    const std::optional<CanRegisters> registers = canRegistersOf(*row);

    showText(label1, canRegisterMessage(registers, checkbutton1.get_active()));
    showText(label_timing, canTimingText(row->baud, row->prs, row->phs1, row->phs2, currentSjw()));
    entry7.set_text(registers ? toBin(registers->canbt1) : "");
    entry8.set_text(registers ? toBin(registers->canbt2) : "");
    entry9.set_text(registers ? toBin(registers->canbt3) : "");
    entry10.set_text(registers ? toHex(registers->canbt1) : "");
    entry11.set_text(registers ? toHex(registers->canbt2) : "");
    entry12.set_text(registers ? toHex(registers->canbt3) : "");
}

void MainWindow::clearCanBytes(const std::string& why)
{
    for (Gtk::Entry* display : {&entry7, &entry8, &entry9, &entry10, &entry11, &entry12})
        display->set_text("");
    showText(label1, "");
    showText(label_timing, why);
}

int MainWindow::currentSjw()
{
    return sjwFromSpinText(spinbutton1.get_text().raw(), spinbutton1.get_value_as_int());
}

std::optional<CanRegisters> MainWindow::canRegistersOf(const CanCandidate& row)
{
    return encodeCanRegisters(row, currentSjw(), checkbutton1.get_active());
}

std::optional<std::string> MainWindow::selectedCanSettingAsC()
{
    const CanCandidate* row = canTable.selectedRow();
    if (!row)
        return std::nullopt;
    return canSettingAsC(canTableFcpu, *row, currentSjw(), checkbutton1.get_active());
}

void MainWindow::OnMenuitemCopyRegistersActivate()
{
    if (const std::optional<std::string> code = selectedCanSettingAsC())
        Gtk::Clipboard::get()->set_text(*code);
}

void MainWindow::OnTreeview2CursorChanged()
{
    calcCanBytes();
}

void MainWindow::OnSpinbutton1Changed()
{
    calcCanBytes();
}

void MainWindow::OnCheckbutton1Toggled()
{
    calcCanBytes();
}
