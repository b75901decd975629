// The CAN register displays of the main window, SJW, Oversampling, the
// lines under them and the bit: the CAN table's selected row with the SJW
// and sampling mode set for it, or, with the "Netz" page in front, the
// planned node selected there.

#include "app/main_window.h"
#include "app/text/spin_text.h"
#include "calc/can/choice.h"
#include "calc/can/fd_text.h"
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
        const CanTiming* timing = node ? &node->row.timing : nullptr;
        // A jump beyond the own controller's field (another family's)
        // leaves the spin empty and is named beside it.
        const bool inSpin = timing && lengthFieldValue(timing->sjw) <= familySjwValues(ownCanFamily()).max;
        setSjwControls(inSpin ? std::optional(timing->sjw) : std::nullopt,
                       timing ? std::optional(timing->threeSamples) : std::nullopt, false);
        if (timing && !inSpin)
            showText(sjwQuanta, formatMessage("= %d tq", timing->sjw));
        if (!node)
            return showNoSetting(translated("Wählen Sie im Plan einen Knoten, um seine Register zu sehen"));
        // An FD node: every register by name, both phases' lines.
        if (const FdNetworkPlan* fd = networkPage.shownFdPlan()) {
            const std::size_t n = *networkPage.selectedIndex();
            const CanRow& arbitration = fd->arbitration.nodes[n].row;
            const CanRow& data = fd->nodes[n].data;
            showSetting(arbitration, node->fcpu, fd->arbitration.can, fd->arbitration.bus, std::nullopt,
                        std::string(node->family->name) + ": "
                            + canFdSettingLine(*node->family, node->values, {arbitration.timing, data.timing, data.tdc}));
            showText(timingLines, canFdTimingText(arbitration, data, node->fcpu, fd->arbitration.bus));
            bitView.setSetting(BitView::Setting{arbitration.timing, node->fcpu, fd->arbitration.bus.nodeDelayNs,
                                                data.timing});
            return;
        }
        // The displays are the own controller's registers; another
        // family's the line names with their values.
        const bool displayed = node->family == &ownCanFamily();
        return showSetting(node->row, node->fcpu, networkPage.shownPlan()->can, networkPage.shownPlan()->bus,
                           displayed ? std::optional(node->values) : std::nullopt,
                           displayed ? "" : std::string(node->family->name) + ": " + plannedRegistersText(*node));
    }
    const std::optional<CanRow> row = selectedCanSetting();
    if (!row)
        return showNoSetting(canRegistersWhy);
    // The values stay on show beside the rule they break, unless a length
    // does not fit its field.
    showSetting(*row, canTableFcpu, canTableRate, canTableBus, familyFieldValues(ownCanFamily(), row->timing),
                canRegisterMessage(familyTimingFault(ownCanFamily(), row->timing)));
}

std::optional<CanRow> MainWindow::selectedCanSetting()
{
    const CanRow* row = canResults.selectedRow();
    if (!row)
        return std::nullopt;
    CanRow setting = *row;
    setting.timing.sjw = canSjw;
    setting.timing.threeSamples = canOversampling;
    return setting;
}

void MainWindow::showSetting(const CanRow& row, double fcpu, double can, const BusInputs& bus,
                             const std::optional<std::vector<std::uint32_t>>& registers, const std::string& message)
{
    showText(messageLine, message);
    showText(timingLines, canTimingText(row, fcpu, bus));
    std::string warnings;
    for (const std::string& warning : canSettingWarnings(row, fcpu, can, bus))
        warnings += (warnings.empty() ? "" : "\n") + warning;
    showText(warningLines, warnings);
    warningRow.set_visible(!warnings.empty());
    Gtk::Entry* binaries[] = {&canbt1Binary, &canbt2Binary, &canbt3Binary};
    Gtk::Entry* hexes[] = {&canbt1Hex, &canbt2Hex, &canbt3Hex};
    for (std::size_t reg = 0; reg < 3; ++reg) {
        binaries[reg]->set_text(registers ? toBin(int((*registers)[reg])) : "");
        hexes[reg]->set_text(registers ? toHex(int((*registers)[reg])) : "");
    }
    bitView.setSetting(BitView::Setting{row.timing, fcpu, bus.nodeDelayNs});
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
        sjwSpin.set_value(lengthFieldValue(*sjw));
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
    showText(sjwQuanta, empty ? "" : formatMessage("= %d tq", currentSjw()));
}

void MainWindow::followRowChoice(const CanRow& row)
{
    if (!sjwSetByUser)
        canSjw = row.timing.sjw;
    if (!oversamplingSetByUser)
        canOversampling = row.timing.threeSamples;
    if (!networkInFront)
        setSjwControls(canSjw, canOversampling, true);
}

int MainWindow::currentSjw()
{
    return fieldLength(sjwFromSpinText(sjwSpin.get_text().raw(), sjwSpin.get_value_as_int()));
}

std::optional<std::string> MainWindow::selectedCanSettingAsC()
{
    const std::optional<CanRow> row = selectedCanSetting();
    if (!row)
        return std::nullopt;
    const CanEncoded encoded = encodeFamilyTiming(ownCanFamily(), row->timing);
    if (encoded.refusal.kind != CanRefusal::Kind::None)
        return std::nullopt;
    return canSettingAsC(ownCanFamily(), encoded.values, canTableFcpu, *row, canTableBus,
                         canSettingWarnings(*row, canTableFcpu, canTableRate, canTableBus, TextFor::Copy),
                         TextFor::Copy);
}

void MainWindow::onCopyRegisters()
{
    if (const std::optional<std::string> code = selectedCanSettingAsC())
        Gtk::Clipboard::get()->set_text(*code);
}

void MainWindow::onCanRowChanged()
{
    if (const CanRow* row = canResults.selectedRow())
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
