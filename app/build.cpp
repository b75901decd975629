// The widget tree of the main window, built in code.

#include "main_window.h"

#include "calc/catalogue.h"
#include "calc/table_columns.h"

#include <gtk/gtk.h>
#include <libintl.h>
#include <utility>

namespace {

// Text boxes share their set-up: focusable, the bullet as invisible char.
void setUpEntry(Gtk::Entry& entry, const char* name, bool editable)
{
    entry.set_name(name);
    entry.set_can_focus(true);
    entry.set_editable(editable);
    entry.set_invisible_char(0x2022);
}

void setUpBox(Gtk::Box& box, const char* name)
{
    box.set_name(name);
    box.set_spacing(6);
}

void setUpLabel(Gtk::Label& label, const char* name, const char* translatableText)
{
    label.set_name(name);
    label.set_text(gettext(translatableText));
}

// A labelled input row: the label keeps its natural width, the entry takes
// the rest; both tell the unit in their tooltip.
void buildInputRow(Gtk::HBox& box, const char* boxName, Gtk::Label& label,
                   const char* labelName, const char* labelText, Gtk::Entry& entry,
                   const char* entryName, const char* tooltip)
{
    setUpBox(box, boxName);
    setUpLabel(label, labelName, labelText);
    label.set_tooltip_text(gettext(tooltip));
    box.pack_start(label, false, false);
    setUpEntry(entry, entryName, true);
    entry.set_tooltip_text(gettext(tooltip));
    box.pack_start(entry, true, true);
}

// A register row: its label, then the read-only binary and hex displays.
void buildRegisterRow(Gtk::HBox& box, const char* boxName, Gtk::Label& label,
                      const char* labelName, const char* labelText, Gtk::Entry& binary,
                      const char* binaryName, Gtk::Entry& hex, const char* hexName)
{
    setUpBox(box, boxName);
    setUpLabel(label, labelName, labelText);
    box.pack_start(label, false, false);
    setUpEntry(binary, binaryName, false);
    box.pack_start(binary, true, true);
    setUpEntry(hex, hexName, false);
    box.pack_start(hex, true, true);
}

void buildResultPage(Gtk::Notebook& notebook, Gtk::ScrolledWindow& scroller,
                     const char* scrollerName, Gtk::Label& tab, const char* tabName,
                     const char* tabText, Gtk::TreeView& view, const char* viewName,
                     int searchColumn)
{
    scroller.set_name(scrollerName);
    scroller.set_shadow_type(Gtk::SHADOW_IN);
    view.set_name(viewName);
    view.set_can_focus(true);
    view.set_search_column(searchColumn);
    scroller.add(view);
    notebook.append_page(scroller);
    setUpLabel(tab, tabName, tabText);
    notebook.set_tab_label(scroller, tab);
}

} // namespace

void MainWindow::Build()
{
    set_name("MainWindow");
    set_title(gettext("Varnolt by Ostrelli"));
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);

    alignment1.set_name("alignment1");
    alignment1.set(0.5, 0.5, 1.0, 1.0);
    alignment2.set_name("alignment2");
    alignment2.set(0.5, 0.5, 1.0, 1.0);
    hpaned1.set_name("hpaned1");
    hpaned1.set_can_focus(true);
    hpaned1.set_position(315);

    vbox2.set_name("vbox2");
    vbox2.set_spacing(6);

    buildInputRow(hbox2, "hbox2", label8, "label8", N_("Frequenz"), entry_fcpu, "entry_fcpu",
                  N_("CPU-Takt in Hz"));
    vbox2.pack_start(hbox2, false, false);
    buildInputRow(hbox3, "hbox3", label9, "label9", N_("Uart Baud"), entry_uart, "entry_uart",
                  N_("UART-Bitrate in bit/s"));
    vbox2.pack_start(hbox3, false, false);
    buildInputRow(hbox4, "hbox4", label11, "label11", N_("CAN Baud"), entry_can, "entry_can",
                  N_("CAN-Bitrate in kbit/s"));
    vbox2.pack_start(hbox4, false, false);

    button1.set_name("button1");
    button1.set_can_focus(true);
    button1.set_use_underline(true);
    button1.set_label(gettext("_Berechnen"));
    vbox2.pack_start(button1, false, false);

    hseparator2.set_name("hseparator2");
    vbox2.pack_start(hseparator2, false, false);

    setUpBox(hbox5, "hbox5");
    setUpLabel(label12, "label12", N_("SJW"));
    hbox5.pack_start(label12, false, false);
    spinbutton1.set_name("spinbutton1");
    spinbutton1.set_increments(1, 10);
    spinbutton1.property_climb_rate() = 1.0;
    spinbutton1.set_numeric(true);
    spinbutton1.set_can_focus(true);
    spinbutton1.set_tooltip_text(
        gettext("Synchronisationssprungweite in Zeitquanten minus 1 (0 bis 3)"));
    hbox5.pack_start(spinbutton1, false, false);
    vbox2.pack_start(hbox5, false, false);

    setUpBox(hbox6, "hbox6");
    checkbutton1.set_name("checkbutton1");
    checkbutton1.set_can_focus(true);
    checkbutton1.set_label(gettext("Oversampling"));
    checkbutton1.set_use_underline(true);
    checkbutton1.set_mode(true);
    checkbutton1.set_active(true);
    checkbutton1.set_tooltip_text(gettext("Dreifache Abtastung (SMP); nur bei BRP > 0"));
    hbox6.pack_start(checkbutton1, true, true);
    vbox2.pack_start(hbox6, false, false);

    vbox4.set_name("vbox4");
    vbox4.set_spacing(6);
    buildRegisterRow(hbox7, "hbox7", label13, "label13", N_("CANBT1"), entry7, "entry7", entry10,
                     "entry10");
    vbox4.pack_start(hbox7, false, false);
    buildRegisterRow(hbox8, "hbox8", label14, "label14", N_("CANBT2"), entry8, "entry8", entry11,
                     "entry11");
    vbox4.pack_start(hbox8, false, false);
    buildRegisterRow(hbox9, "hbox9", label15, "label15", N_("CANBT3"), entry9, "entry9", entry12,
                     "entry12");
    vbox4.pack_start(hbox9, false, false);
    vbox2.pack_start(vbox4, false, false);

    // The message line and the timing lines wrap at the pane's width.
    for (auto [line, name] : {std::pair{&label1, "label1"}, {&label_timing, "label_timing"}}) {
        line->set_name(name);
        line->set_line_wrap(true);
        line->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        vbox2.pack_start(*line, false, false);
    }

    // An empty, expanding spacer pushes the caption to the bottom.
    alignment5.set_name("alignment5");
    alignment5.set(0.5, 0.5, 1.0, 1.0);
    alignment5.set_padding(1, 0, 0, 0);
    vbox2.pack_start(alignment5, true, true);

    setUpLabel(label16, "label16", N_("Varnolt by Ostrelli"));
    vbox2.pack_start(label16, false, false);

    notebook1.set_name("notebook1");
    notebook1.set_can_focus(true);
    buildResultPage(notebook1, GtkScrolledWindow, "GtkScrolledWindow", label5, "label5", N_("UART"),
                    treeview1, "treeview1", uartTable.modelColumn(kErrorTitle));
    buildResultPage(notebook1, GtkScrolledWindow1, "GtkScrolledWindow1", can_table, "can_table",
                    N_("CAN"), treeview2, "treeview2", canTable.modelColumn(kErrorTitle));

    menuitem_copy_registers.set_label(gettext("Register als C kopieren"));
    canTable.addMenuItem(menuitem_copy_registers, "menuitem_copy_registers",
                         [this] { return selectedCanSettingAsC().has_value(); });

    hpaned1.pack1(vbox2, false, true);
    hpaned1.pack2(notebook1, true, true);
    alignment2.add(hpaned1);
    alignment1.add(alignment2);
    add(alignment1);

    alignment1.show_all();
    set_default_size(kDefaultWidth, kDefaultHeight);
    set_icon_name("varnolt");
    show();

    signal_delete_event().connect(sigc::mem_fun(*this, &MainWindow::OnDeleteEvent));
    button1.signal_clicked().connect(sigc::mem_fun(*this, &MainWindow::OnButton1Clicked));
    spinbutton1.signal_changed().connect(sigc::mem_fun(*this, &MainWindow::OnSpinbutton1Changed));
    checkbutton1.signal_toggled().connect(
        sigc::mem_fun(*this, &MainWindow::OnCheckbutton1Toggled));
    vbox2.signal_size_allocate().connect(sigc::mem_fun(*this, &MainWindow::OnVbox2SizeAllocate));
    treeview2.signal_cursor_changed().connect(
        sigc::mem_fun(*this, &MainWindow::OnTreeview2CursorChanged));

    // Enter in an input presses "Berechnen" itself, so both take one path.
    // Ctrl+Q is handled before the focused widget could take it as text.
    for (Gtk::Entry* input : {&entry_fcpu, &entry_uart, &entry_can}) {
        input->signal_activate().connect(sigc::mem_fun(button1, &Gtk::Button::clicked));
        input->signal_changed().connect(
            sigc::bind(sigc::mem_fun(*this, &MainWindow::OnInputEntryChanged), input));
    }
    signal_key_press_event().connect(sigc::mem_fun(*this, &MainWindow::OnMainWindowKeyPressEvent),
                                     false);
    menuitem_copy_registers.signal_activate().connect(
        sigc::mem_fun(*this, &MainWindow::OnMenuitemCopyRegistersActivate));
}
