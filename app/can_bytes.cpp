// The CAN register displays of the main window and the timing lines under
// them, fed from the CAN table's selected row, SJW and Oversampling.

#include "app/main_window.h"
#include "app/text/spin_text.h"
#include "calc/can_recommend.h"
#include "calc/can_registers.h"
#include "calc/can_text.h"
#include "calc/can_timing.h"
#include "calc/c_text.h"
#include "calc/text_format.h"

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

void MainWindow::showCanRegisters()
{
    const CanCandidate* row = canResults.selectedRow();
    if (!row)
        return;
    const int sjw = currentSjw();
    const bool oversampling = oversamplingCheck.get_active();
    // The bytes stay on show beside a message, unless there are none.
    const std::optional<CanRegisters> registers = encodeCanRegisters(*row, sjw, oversampling);

    showText(messageLine, canRegisterMessage(canRegisterFault(*row, sjw, oversampling)));
    showText(timingLines, canTimingText(*row, sjw, canTableFcpu, canTableBus));
    canbt1Binary.set_text(registers ? toBin(registers->canbt1) : "");
    canbt2Binary.set_text(registers ? toBin(registers->canbt2) : "");
    canbt3Binary.set_text(registers ? toBin(registers->canbt3) : "");
    canbt1Hex.set_text(registers ? toHex(registers->canbt1) : "");
    canbt2Hex.set_text(registers ? toHex(registers->canbt2) : "");
    canbt3Hex.set_text(registers ? toHex(registers->canbt3) : "");
    bitView.setSetting(BitView::Setting{*row, sjw, oversampling, canTableFcpu, canTableBus.nodeDelayNs});
}

void MainWindow::clearCanRegisters(const std::string& why)
{
    for (Gtk::Entry* display :
         {&canbt1Binary, &canbt2Binary, &canbt3Binary, &canbt1Hex, &canbt2Hex, &canbt3Hex})
        display->set_text("");
    showText(messageLine, "");
    showText(timingLines, why);
    bitView.setSetting(std::nullopt);
}

void MainWindow::followRowChoice(const CanCandidate& row)
{
    followingRow = true;
    if (!sjwSetByUser)
        sjwSpin.set_value(chosenSjw(row));
    if (!oversamplingSetByUser)
        oversamplingCheck.set_active(chosenOversampling(row, canTableRate));
    followingRow = false;
}

int MainWindow::currentSjw()
{
    return sjwFromSpinText(sjwSpin.get_text().raw(), sjwSpin.get_value_as_int());
}

std::optional<std::string> MainWindow::selectedCanSettingAsC()
{
    const CanCandidate* row = canResults.selectedRow();
    if (!row)
        return std::nullopt;
    return canSettingAsC(canTableFcpu, *row, currentSjw(), oversamplingCheck.get_active(),
                         canTableBus, TextFor::Copy);
}

void MainWindow::onCopyRegisters()
{
    if (const std::optional<std::string> code = selectedCanSettingAsC())
        Gtk::Clipboard::get()->set_text(*code);
}

void MainWindow::onCanRowChanged()
{
    if (const CanCandidate* row = canResults.selectedRow())
        followRowChoice(*row);
    showCanRegisters();
}

void MainWindow::onSjwChanged()
{
    if (followingRow)
        return;  // the cursor handler shows the row once both are set
    sjwSetByUser = true;
    showCanRegisters();
}

void MainWindow::onOversamplingToggled()
{
    if (followingRow)
        return;
    oversamplingSetByUser = true;
    showCanRegisters();
}

void MainWindow::onInputPaneAllocate(Gtk::Allocation& allocation)
{
    // A wrapping label asks for the width it is given: it then lays its
    // text out to that width. Only a new width resizes, so this settles.
    for (Gtk::Label* lines : {&messageLine, &timingLines}) {
        int width = 0, height = 0;
        lines->get_size_request(width, height);
        if (width != allocation.get_width())
            lines->set_size_request(allocation.get_width(), -1);
    }
}
