// The CAN register displays of the main window and the timing line under them.

#include "app/main_window.h"
#include "calc/can_registers.h"
#include "calc/can_timing.h"

void MainWindow::calcCanBytes(Gtk::TreeView& view)
{
    const Glib::RefPtr<Gtk::TreeSelection> selection = view.get_selection();
    if (!selection)
        return;
    const Gtk::TreeModel::iterator selected = selection->get_selected();
    if (!selected)
        return;

    const Gtk::TreeModel::Row row = *selected;
    const std::optional<CanRegisters> registers = canRegistersOf(row);

    label1.set_text(canRegisterMessage(registers, checkbutton1.get_active()));
    label_timing.set_text(canTimingText(row[canColumns.baud], row[canColumns.prs],
                                        row[canColumns.phs1], row[canColumns.phs2], currentSjw()));
    entry7.set_text(registers ? toBin(registers->canbt1) : "");
    entry8.set_text(registers ? toBin(registers->canbt2) : "");
    entry9.set_text(registers ? toBin(registers->canbt3) : "");
    entry10.set_text(registers ? toHex(registers->canbt1) : "");
    entry11.set_text(registers ? toHex(registers->canbt2) : "");
    entry12.set_text(registers ? toHex(registers->canbt3) : "");
}

void MainWindow::clearCanBytes(const Glib::ustring& why)
{
    for (Gtk::Entry* display : {&entry7, &entry8, &entry9, &entry10, &entry11, &entry12})
        display->set_text("");
    label1.set_text("");
    label_timing.set_text(why);
}

int MainWindow::currentSjw()
{
    return sjwFromSpinText(spinbutton1.get_text().raw(), spinbutton1.get_value_as_int());
}

CanCandidate MainWindow::canCandidateOf(const Gtk::TreeModel::Row& row)
{
    return {row[canColumns.brp],  row[canColumns.prs],   row[canColumns.phs1],
            row[canColumns.phs2], row[canColumns.baud],  row[canColumns.error],
            row[canColumns.samplePoint]};
}

std::optional<CanRegisters> MainWindow::canRegistersOf(const Gtk::TreeModel::Row& row)
{
    return encodeCanRegisters(row[canColumns.brp], row[canColumns.prs], row[canColumns.phs1],
                              row[canColumns.phs2], currentSjw(), checkbutton1.get_active());
}

std::optional<std::string> MainWindow::canSettingAsCOf(const Gtk::TreeModel::Row& row)
{
    return canSettingAsC(canTableFcpu, canCandidateOf(row), currentSjw(),
                         checkbutton1.get_active());
}

void MainWindow::OnTreeview2CursorChanged()
{
    calcCanBytes(treeview2);
}

void MainWindow::OnSpinbutton1Changed()
{
    calcCanBytes(treeview2);
}

void MainWindow::OnCheckbutton1Toggled()
{
    calcCanBytes(treeview2);
}
