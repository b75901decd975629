// The CAN register displays of the main window, SJW, Oversampling, the
// lines under them and the bit: the CAN table's selected row with the SJW
// and sampling mode set for it, or, with the "Netz" page in front, the
// planned node selected there.

#include "app/main_window.h"
#include "app/text/spin_text.h"
#include "calc/can/choice.h"
#include "calc/can/registers.h"
#include "calc/can/text.h"
#include "calc/can/timing.h"
#include "calc/code/c_text.h"
#include "calc/core/text_format.h"
#include "calc/network/text.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/scrollbar.h>

#include <algorithm>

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
    if (networkInFront) {
        const PlannedNode* node = networkPage.selectedNode();
        setSjwControls(node ? std::optional(node->sjw) : std::nullopt,
                       node ? std::optional(node->oversampling) : std::nullopt, false);
        if (!node)
            return showNoSetting(translated("Wählen Sie im Plan einen Knoten, um seine Register zu sehen"));
        // Another family's registers are not the displays': the line names
        // them with their values.
        const bool own = isOwnCanFamily(*node->family);
        return showSetting(node->row, node->sjw, node->oversampling, node->fcpu, networkPage.shownPlan()->can,
                           networkPage.shownPlan()->bus, own ? std::optional(node->registers) : std::nullopt,
                           own ? "" : std::string(node->family->name) + ": " + plannedRegistersText(*node));
    }
    const CanCandidate* row = canResults.selectedRow();
    if (!row)
        return showNoSetting(canRegistersWhy);
    // The bytes stay on show beside a message, unless there are none.
    showSetting(*row, canSjw, canOversampling, canTableFcpu, canTableRate, canTableBus,
                encodeCanRegisters(*row, canSjw, canOversampling),
                canRegisterMessage(canRegisterFault(*row, canSjw, canOversampling)));
}

void MainWindow::showSetting(const CanCandidate& row, int sjw, bool oversampling, double fcpu, double can,
                             const BusInputs& bus, const std::optional<CanRegisters>& registers,
                             const std::string& message)
{
    showText(messageLine, message);
    showText(timingLines, canTimingText(row, sjw, fcpu, bus));
    std::string warnings;
    for (const std::string& warning : canSettingWarnings(row, sjw, fcpu, can, bus))
        warnings += (warnings.empty() ? "" : "\n") + warning;
    showText(warningLines, warnings);
    warningRow.set_visible(!warnings.empty());
    canbt1Binary.set_text(registers ? toBin(registers->canbt1) : "");
    canbt2Binary.set_text(registers ? toBin(registers->canbt2) : "");
    canbt3Binary.set_text(registers ? toBin(registers->canbt3) : "");
    canbt1Hex.set_text(registers ? toHex(registers->canbt1) : "");
    canbt2Hex.set_text(registers ? toHex(registers->canbt2) : "");
    canbt3Hex.set_text(registers ? toHex(registers->canbt3) : "");
    bitView.setSetting(BitView::Setting{row, sjw, oversampling, fcpu, bus.nodeDelayNs});
}

void MainWindow::showNoSetting(const std::string& why)
{
    for (Gtk::Entry* display :
         {&canbt1Binary, &canbt2Binary, &canbt3Binary, &canbt1Hex, &canbt2Hex, &canbt3Hex})
        display->set_text("");
    showText(messageLine, "");
    showText(timingLines, why);
    showText(warningLines, "");
    warningRow.hide();
    bitView.setSetting(std::nullopt);
}

void MainWindow::clearCanRegisters(const std::string& why)
{
    canRegistersWhy = why;
    showCanRegisters();
}

void MainWindow::setSjwControls(std::optional<int> sjw, std::optional<bool> oversampling, bool sensitive)
{
    followingRow = true;
    if (sjw)
        sjwSpin.set_value(*sjw);
    else
        sjwSpin.set_text("");
    oversamplingCheck.set_inconsistent(!oversampling);
    oversamplingCheck.set_active(oversampling.value_or(false));
    sjwSpin.set_sensitive(sensitive);
    oversamplingCheck.set_sensitive(sensitive);
    followingRow = false;
    showSjwQuanta();
}

void MainWindow::showSjwQuanta()
{
    const bool empty = sjwSpin.get_text().empty();
    showText(sjwQuanta, empty ? "" : formatMessage("= %d tq", currentSjw() + 1));
}

void MainWindow::followRowChoice(const CanCandidate& row)
{
    if (!sjwSetByUser)
        canSjw = chosenSjw(row);
    if (!oversamplingSetByUser)
        canOversampling = chosenOversampling(row, canTableRate);
    if (!networkInFront)
        setSjwControls(canSjw, canOversampling, true);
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
    return canSettingAsC(canTableFcpu, *row, canSjw, canOversampling, canTableBus,
                         canSettingWarnings(*row, canSjw, canTableFcpu, canTableRate, canTableBus, TextFor::Copy),
                         TextFor::Copy);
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
    canSjw = currentSjw();
    showSjwQuanta();
    showCanRegisters();
}

void MainWindow::onOversamplingToggled()
{
    if (followingRow)
        return;
    oversamplingSetByUser = true;
    canOversampling = oversamplingCheck.get_active();
    showCanRegisters();
}

void MainWindow::onPageSwitched(GtkNotebookPage*, guint page)
{
    networkPage.finishEditing();
    const bool network = notebook.get_nth_page(page) == &networkPage.root();
    if (network == networkInFront)
        return;  // the UART page shows the CAN setting
    networkInFront = network;
    if (!network)
        setSjwControls(canSjw, canOversampling, true);
    showCanRegisters();
}

void MainWindow::onInputPaneAllocate(Gtk::Allocation& allocation)
{
    // A wrapping label asks for the width it is given: it then lays its
    // text out to that width, less the scroller's bar. Only a new width
    // resizes, so this settles.
    Gtk::Requisition bar = linesScroller.get_vscrollbar()->size_request();
    const int wanted = std::max(1, allocation.get_width() - bar.width - 4);
    // The warnings sit beside their icon.
    const int besideIcon = std::max(1, wanted - warningIcon.size_request().width - warningRow.get_spacing());
    for (auto [lines, width] : {std::pair{&messageLine, wanted}, {&timingLines, wanted}, {&warningLines, besideIcon}}) {
        int shown = 0, height = 0;
        lines->get_size_request(shown, height);
        if (shown != width)
            lines->set_size_request(width, -1);
    }
}

void MainWindow::sizeLinesScroller()
{
    int width = 0, lineHeight = 0;
    timingLines.create_pango_layout("Ag")->get_pixel_size(width, lineHeight);
    linesScroller.set_size_request(-1, kLinesShown * lineHeight);
}
