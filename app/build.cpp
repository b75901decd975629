// The widget tree of the main window, built in code, and its handlers.

#include "main_window.h"

#include "app/bounded_labels.h"
#include "app/input_limit.h"
#include "calc/can/controller.h"
#include "calc/core/text_format.h"
#include "calc/core/translated_later.h"
#include "calc/uart/text.h"

#include <atkmm/object.h>
#include <gtk/gtk.h>
#include <gtkmm/stock.h>
#include <gtkmm/viewport.h>
#include <tuple>
#include <utility>

namespace {

void setUpBox(Gtk::Box& box, const char* name)
{
    box.set_name(name);
    box.set_spacing(6);
}

void setUpLabel(Gtk::Label& label, const char* name, const char* translatableText)
{
    label.set_name(name);
    label.set_text(translated(translatableText));
    boundLabel(label, translatableText);
}

// A labelled input row: the label keeps its natural width, the entry takes
// the rest; both tell the unit in their tooltip.
void buildInputRow(Gtk::HBox& box, const char* boxName, Gtk::Label& label,
                   const char* labelName, const char* labelText, Gtk::Entry& entry,
                   const char* entryName, const char* tooltip)
{
    setUpBox(box, boxName);
    setUpLabel(label, labelName, labelText);
    label.set_tooltip_text(translated(tooltip));
    box.pack_start(label, false, false);
    entry.set_name(entryName);
    entry.set_max_length(kInputTextMax);
    entry.set_width_chars(kInputCharsShown);
    entry.set_tooltip_text(translated(tooltip));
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
    // Each asks room for its digits: eight binary ones, "0x" and two hex.
    for (auto [display, name, digits] : {std::tuple{&binary, binaryName, 8}, {&hex, hexName, 4}}) {
        display->set_name(name);
        display->set_editable(false);
        display->set_width_chars(digits);
        box.pack_start(*display, true, true);
    }
}

// A result page: the view in its scroller, which is the page or is packed
// into it.
void buildResultPage(Gtk::Notebook& notebook, Gtk::Widget& page, Gtk::ScrolledWindow& scroller,
                     const char* scrollerName, Gtk::Label& tab, const char* tabName,
                     const char* tabText, Gtk::TreeView& view, const char* viewName,
                     int searchColumn)
{
    scroller.set_name(scrollerName);
    scroller.set_shadow_type(Gtk::SHADOW_IN);
    view.set_name(viewName);
    view.set_search_column(searchColumn);
    scroller.add(view);
    notebook.append_page(page);
    setUpLabel(tab, tabName, tabText);
    notebook.set_tab_label(page, tab);
}

} // namespace

void MainWindow::build()
{
    set_name("MainWindow");
    set_title(translated("Varnolt by Ostrelli"));
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);

    outerAlignment.set_name("alignment1");
    innerAlignment.set_name("alignment2");
    panes.set_name("hpaned1");
    panes.set_position(315);

    inputPane.set_name("vbox2");
    inputPane.set_spacing(5);

    buildInputRow(clockRow, "hbox2", clockLabel, "label8", N_("Frequenz"), clockEntry,
                  "entry_fcpu", N_("CPU-Takt in Hz"));
    inputPane.pack_start(clockRow, false, false);
    // The clock's accuracy, which the UART and the CAN choice both take.
    buildInputRow(clockAccuracyRow, "hbox_clock_accuracy", clockAccuracyLabel,
                  "label_clock_accuracy", N_("Taktgenauigkeit [%]"), clockAccuracyEntry,
                  "entry_clock_accuracy",
                  N_("Genauigkeit des Oszillators in ± % über Temperatur und Alter; die UART- "
                     "und die CAN-Wahl nehmen nur Einstellungen, deren Toleranz sie mit dem "
                     "Ratenfehler trägt; leer: keine Vorgabe"));
    inputPane.pack_start(clockAccuracyRow, false, false);
    buildInputRow(uartRow, "hbox3", uartLabel, "label9", N_("Uart Baud"), uartEntry,
                  "entry_uart", N_("UART-Bitrate in bit/s"));
    setUpLabel(frameLabel, "label_frame", N_("Rahmen"));
    frameCombo.set_name("combo_frame");
    for (const UartFrame& frame : uartFrames())
        frameCombo.append(frame.name);
    frameCombo.set_active(0);
    for (Gtk::Widget* shown : std::initializer_list<Gtk::Widget*>{&frameLabel, &frameCombo}) {
        shown->set_tooltip_text(translated("UART-Rahmen: Datenbits, Parität (N keine, E gerade, "
                                        "O ungerade), Stoppbits"));
        uartRow.pack_start(*shown, false, false);
    }
    inputPane.pack_start(uartRow, false, false);
    // The receiver at the link's other end.
    setUpBox(partnerRow, "hbox_partner");
    setUpLabel(partnerLabel, "label_partner", N_("Gegenstelle"));
    partnerCombo.set_name("combo_partner");
    std::vector<std::string> partnerNames, untranslatedNames;
    for (UartPartner partner : uartPartners()) {
        partnerNames.push_back(uartPartnerName(partner));
        untranslatedNames.push_back(uartPartnerName(partner, TextFor::Build));
        partnerCombo.append(partnerNames.back());
    }
    boundItems(partnerCombo, partnerNames, untranslatedNames);
    partnerCombo.set_active(0);
    for (Gtk::Widget* shown : std::initializer_list<Gtk::Widget*>{&partnerLabel, &partnerCombo}) {
        shown->set_tooltip_text(translated("Abtastungen je Bit des Empfängers am anderen Ende der Verbindung: "
                                           "die Toleranz jeder Seite ist die Hälfte des kleineren Spielraums"));
        partnerRow.pack_start(*shown, false, false);
    }
    // Beside it its clock's accuracy, "± [0,01] %": a PC or a USB adapter
    // on a crystal leaves this end almost all of the link's budget. The
    // input's name is its tooltip's first words and what a screen reader
    // says: beside the combo the pane has room for the figure alone.
    const std::string accuracyName = translated("Genauigkeit der Gegenstelle [%]");
    partnerAccuracyLabel.set_name("label_partner_accuracy");
    partnerAccuracyLabel.set_text("±");
    partnerAccuracyUnit.set_name("label_partner_accuracy_unit");
    partnerAccuracyUnit.set_text("%");
    partnerAccuracyEntry.set_name("entry_partner_accuracy");
    partnerAccuracyEntry.set_max_length(kInputTextMax);
    partnerAccuracyEntry.set_width_chars(kAccuracyCharsShown);
    partnerAccuracyEntry.get_accessible()->set_name(accuracyName);
    for (Gtk::Widget* shown :
         std::initializer_list<Gtk::Widget*>{&partnerAccuracyLabel, &partnerAccuracyEntry, &partnerAccuracyUnit})
        shown->set_tooltip_text(accuracyName + ": "
                                + translated("Taktgenauigkeit der Gegenstelle in ± %: diese Seite trägt, was sie "
                                             "vom Spielraum der Verbindung lässt; leer: so genau wie diese Seite, "
                                             "jede trägt die Hälfte"));
    // The sign and the unit close to the figure they are of.
    partnerAccuracyBox.set_name("hbox_partner_accuracy");
    partnerAccuracyBox.set_spacing(0);
    partnerAccuracyBox.pack_start(partnerAccuracyLabel, false, false);
    partnerAccuracyBox.pack_start(partnerAccuracyEntry, true, true);
    partnerAccuracyBox.pack_start(partnerAccuracyUnit, false, false);
    partnerRow.pack_start(partnerAccuracyBox, true, true);
    inputPane.pack_start(partnerRow, false, false);
    buildInputRow(canRow, "hbox4", canLabel, "label11", N_("CAN Baud"), canEntry, "entry_can",
                  N_("CAN-Bitrate in kbit/s"));
    inputPane.pack_start(canRow, false, false);

    // The bus: collapsed at start, so that the window looks as without it.
    busExpander.set_name("expander_bus");
    busExpander.set_label(translated("Bus"));
    boundLabelOf(busExpander, "Bus");
    busBox.set_name("vbox_bus");
    busBox.set_spacing(6);
    buildInputRow(busLengthRow, "hbox_bus_length", busLengthLabel, "label_bus_length",
                  N_("Buslänge [m]"), busLengthEntry, "entry_bus_length",
                  N_("Länge des Busses in Metern; leer: keine Vorgabe"));
    buildInputRow(nodeDelayRow, "hbox_node_delay", nodeDelayLabel, "label_node_delay",
                  N_("Knotenverzögerung [ns]"), nodeDelayEntry, "entry_node_delay",
                  N_("Schleifenverzögerung eines Knotens in ns: für eine sichere Auslegung die "
                     "höchste TXD-zu-RXD-Angabe des Transceivers aus dem Datenblatt plus die "
                     "des Controllers"));
    nodeDelayEntry.set_text(shortDecimal(kDefaultNodeDelayNs));
    // The sample point a network's integrator prescribes.
    buildInputRow(samplePointRow, "hbox_sample_point", samplePointLabel, "label_sample_point",
                  N_("Abtastpunkt [%]"), samplePointEntry, "entry_sample_point",
                  N_("Vorgegebener Abtastpunkt in %: ein Ziel (87,5), das die Wahl nach dem "
                     "Ratenfehler anstrebt, oder ein Fenster (80–85), in das sie fallen muss; die "
                     "Zeilen außerhalb sind grau; leer: der Abtastpunkt, den CAN für die Rate empfiehlt"));
    // A CAN FD network's transceivers: how much shorter a recessive bit
    // after a dominant one arrives.
    buildInputRow(asymmetryRow, "hbox_asymmetry", asymmetryLabel, "label_asymmetry", N_("Bitasymmetrie [ns]"),
                  asymmetryEntry, "entry_asymmetry",
                  N_("Um wie viel später als eine rezessiv-dominante Flanke eine dominant-rezessive ankommt, am "
                     "Empfänger, in ns (der Sender im selben Verhältnis); nur in einem CAN-FD-Netz; leer: die "
                     "Grenzen von ISO 11898-2:2016 zur Datenrate"));
    for (Gtk::HBox* row : {&busLengthRow, &nodeDelayRow, &samplePointRow, &asymmetryRow})
        busBox.pack_start(*row, false, false);
    busExpander.add(busBox);
    inputPane.pack_start(busExpander, false, false);

    calculateButton.set_name("button1");
    calculateButton.set_use_underline(true);
    calculateButton.set_label(translated("_Berechnen"));
    boundLabelOf(calculateButton, "_Berechnen");
    inputPane.pack_start(calculateButton, false, false);

    separator.set_name("hseparator2");
    inputPane.pack_start(separator, false, false);

    setUpBox(sjwRow, "hbox5");
    setUpLabel(sjwLabel, "label12", N_("SJW"));
    sjwRow.pack_start(sjwLabel, false, false);
    sjwSpin.set_name("spinbutton1");
    sjwSpin.set_numeric(true);
    sjwSpin.set_max_length(kInputTextMax);
    sjwSpin.set_tooltip_text(formatMessage("Synchronisationssprungweite in Zeitquanten minus 1 (%d bis %d)",
                                           familySjwValues(ownCanFamily()).min,
                                           familySjwValues(ownCanFamily()).max));
    sjwRow.pack_start(sjwSpin, false, false);
    sjwQuanta.set_name("label_sjw_quanta");
    boundLabel(sjwQuanta, "= %d tq");
    sjwRow.pack_start(sjwQuanta, false, false);
    inputPane.pack_start(sjwRow, false, false);

    setUpBox(oversamplingRow, "hbox6");
    oversamplingCheck.set_name("checkbutton1");
    oversamplingCheck.set_label(translated("Oversampling"));
    oversamplingCheck.set_use_underline(true);
    boundLabelOf(oversamplingCheck, "Oversampling");
    oversamplingCheck.set_active(true);
    oversamplingCheck.set_tooltip_text(translated("Dreifache Abtastung (SMP); nur bei BRP > 0"));
    oversamplingRow.pack_start(oversamplingCheck, true, true);
    inputPane.pack_start(oversamplingRow, false, false);

    registerBox.set_name("vbox4");
    registerBox.set_spacing(6);
    // The own controller's registers, named as its description names them.
    buildRegisterRow(canbt1Row, "hbox7", canbt1Label, "label13", ownCanFamily().registers[0].name,
                     canbt1Binary, "entry7", canbt1Hex, "entry10");
    registerBox.pack_start(canbt1Row, false, false);
    buildRegisterRow(canbt2Row, "hbox8", canbt2Label, "label14", ownCanFamily().registers[1].name,
                     canbt2Binary, "entry8", canbt2Hex, "entry11");
    registerBox.pack_start(canbt2Row, false, false);
    buildRegisterRow(canbt3Row, "hbox9", canbt3Label, "label15", ownCanFamily().registers[2].name,
                     canbt3Binary, "entry9", canbt3Hex, "entry12");
    registerBox.pack_start(canbt3Row, false, false);
    inputPane.pack_start(registerBox, false, false);

    // The message line and the timing lines wrap at the pane's width, in a
    // scroller of a few lines' height.
    linesScroller.set_name("scrolled_lines");
    linesScroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    linesScroller.set_shadow_type(Gtk::SHADOW_NONE);
    linesBox.set_name("vbox_lines");
    for (auto [lines, name] :
         {std::pair{&messageLine, "label1"}, {&timingLines, "label_timing"}}) {
        lines->set_name(name);
        lines->set_line_wrap(true);
        lines->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        lines->set_alignment(0, 0);
        linesBox.pack_start(*lines, false, false);
    }
    warningRow.set_name("hbox_warning");
    warningRow.set_spacing(4);
    warningIcon.set_name("image_warning");
    warningIcon.set(Gtk::Stock::DIALOG_WARNING, Gtk::ICON_SIZE_MENU);
    warningIcon.set_alignment(0.5, 0);
    warningLines.set_name("label_warning");
    warningLines.set_line_wrap(true);
    warningLines.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    warningLines.set_alignment(0, 0);
    warningRow.pack_start(warningIcon, false, false);
    warningRow.pack_start(warningLines, true, true);
    linesBox.pack_start(warningRow, false, false);
    warningRow.set_no_show_all(true);
    warningIcon.show();
    warningLines.show();
    linesScroller.add(linesBox);
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(linesScroller.get_child()))
        viewport->set_shadow_type(Gtk::SHADOW_NONE);
    // The lines take what height the pane has left, at least kLinesShown
    // lines: the bit and the caption sit at the bottom.
    inputPane.pack_start(linesScroller, true, true);
    sizeLinesScroller();
    bitView.set_name("drawing_bit");
    inputPane.pack_start(bitView, false, false);

    // A thin spacer between the bit and the caption.
    spacer.set_name("alignment5");
    spacer.set_padding(1, 0, 0, 0);
    inputPane.pack_start(spacer, false, false);

    setUpLabel(caption, "label16", N_("Varnolt by Ostrelli"));
    inputPane.pack_start(caption, false, false);

    notebook.set_name("notebook1");
    // The UART page: the table, and under it the line on its setting.
    uartPage.set_name("vbox_uart");
    uartPage.set_spacing(6);
    uartPage.pack_start(uartScroller, true, true);
    uartLine.set_name("label_uart");
    uartLine.set_alignment(0, 0.5);
    uartLine.set_ellipsize(Pango::ELLIPSIZE_END);
    uartPage.pack_start(uartLine, false, false);
    buildResultPage(notebook, uartPage, uartScroller, "GtkScrolledWindow", uartTab, "label5",
                    N_("UART"), uartView, "treeview1", uartResults.modelColumn("error_percent"));
    buildResultPage(notebook, canScroller, canScroller, "GtkScrolledWindow1", canTab, "can_table",
                    N_("CAN"), canView, "treeview2", canResults.modelColumn("error_percent"));
    notebook.append_page(networkPage.root());
    setUpLabel(networkTab, "label_network_tab", N_("Netz"));
    notebook.set_tab_label(networkPage.root(), networkTab);

    uartResults.addMenuItem(
        translated("UART als C kopieren"), "menuitem_uart_copy_c",
        [this] {
            const UartCandidate* row = uartResults.selectedRow();
            return row && row->suits;
        },
        [this] { onCopyUart(); });
    canResults.addMenuItem(
        translated("Register als C kopieren"), "menuitem_copy_registers",
        [this] { return selectedCanSettingAsC().has_value(); }, [this] { onCopyRegisters(); });

    // The inputs keep the width they ask for.
    panes.pack1(inputPane, false, false);
    panes.pack2(notebook, true, true);
    innerAlignment.add(panes);
    outerAlignment.add(innerAlignment);
    add(outerAlignment);

    outerAlignment.show_all();
    set_default_size(kDefaultWidth, kDefaultHeight);
    set_icon_name("varnolt");
    show();
}

void MainWindow::connectHandlers()
{
    signal_delete_event().connect(sigc::mem_fun(*this, &MainWindow::onDelete));
    calculateButton.signal_clicked().connect(sigc::mem_fun(*this, &MainWindow::onCalculate));
    sjwChangedConnection = sjwSpin.signal_changed().connect(sigc::mem_fun(*this, &MainWindow::onSjwChanged));
    oversamplingCheck.signal_toggled().connect(
        sigc::mem_fun(*this, &MainWindow::onOversamplingToggled));
    inputPane.signal_size_allocate().connect(
        sigc::mem_fun(*this, &MainWindow::onInputPaneAllocate));
    timingLines.signal_style_changed().connect([this](const Glib::RefPtr<Gtk::Style>&) { sizeLinesScroller(); });
    canView.signal_cursor_changed().connect(sigc::mem_fun(*this, &MainWindow::onCanRowChanged));
    uartView.signal_cursor_changed().connect(sigc::mem_fun(*this, &MainWindow::onUartRowChanged));
    frameCombo.signal_changed().connect(sigc::mem_fun(*this, &MainWindow::onUartLinkChanged));
    partnerCombo.signal_changed().connect(sigc::mem_fun(*this, &MainWindow::onUartLinkChanged));
    notebook.signal_switch_page().connect(sigc::mem_fun(*this, &MainWindow::onPageSwitched));
    networkPage.signalSelectedNodeChanged().connect([this] {
        if (networkInFront)
            showCanRegisters();
    });

    // Enter in an input presses "Berechnen" itself, so both take one path.
    // Ctrl+Q is handled before the focused widget could take it as text.
    networkPage.dataRateInput().signal_activate().connect(sigc::mem_fun(calculateButton, &Gtk::Button::clicked));
    for (Gtk::Entry* input : {&clockEntry, &uartEntry, &canEntry, &busLengthEntry, &nodeDelayEntry,
                              &samplePointEntry, &asymmetryEntry, &clockAccuracyEntry, &partnerAccuracyEntry}) {
        input->signal_activate().connect(sigc::mem_fun(calculateButton, &Gtk::Button::clicked));
        input->signal_changed().connect(
            sigc::bind(sigc::mem_fun(*this, &MainWindow::onInputEdited), input));
    }
    signal_key_press_event().connect(sigc::mem_fun(*this, &MainWindow::onKeyPress), false);
}
