// The CAN register displays of the main window and the timing line under
// them, fed from the CAN table's selected row, SJW and Oversampling.

#include "app/main_window.h"
#include "calc/can_recommend.h"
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
    const int sjw = currentSjw();
    const bool oversampling = checkbutton1.get_active();
    // The bytes stay on show beside a message, unless there are none.
    const std::optional<CanRegisters> registers = encodeCanRegisters(*row, sjw, oversampling);

    showText(label1, canRegisterMessage(canRegisterFault(*row, sjw, oversampling)));
    showText(label_timing, canTimingText(*row, sjw));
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

void MainWindow::followRowChoice(const CanCandidate& row)
{
    followingRow = true;
    if (!sjwSetByUser)
        spinbutton1.set_value(chosenSjw(row));
    if (!oversamplingSetByUser)
        checkbutton1.set_active(chosenOversampling(row, canTableRate));
    followingRow = false;
}

int MainWindow::currentSjw()
{
    return sjwFromSpinText(spinbutton1.get_text().raw(), spinbutton1.get_value_as_int());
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
    if (const CanCandidate* row = canTable.selectedRow())
        followRowChoice(*row);
    calcCanBytes();
}

void MainWindow::OnSpinbutton1Changed()
{
    if (followingRow)
        return;  // the cursor handler shows the row once both are set
    sjwSetByUser = true;
    calcCanBytes();
}

void MainWindow::OnCheckbutton1Toggled()
{
    if (followingRow)
        return;
    oversamplingSetByUser = true;
    calcCanBytes();
}

void MainWindow::OnVbox2SizeAllocate(Gtk::Allocation& allocation)
{
    // A wrapping label asks for the width it is given: it then lays its
    // text out to that width. Only a new width resizes, so this settles.
    for (Gtk::Label* line : {&label1, &label_timing}) {
        int width = 0, height = 0;
        line->get_size_request(width, height);
        if (width != allocation.get_width())
            line->set_size_request(allocation.get_width(), -1);
    }
}
