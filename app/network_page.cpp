#include "network_page.h"

#include "app/bounded_labels.h"
#include "app/input_limit.h"
#include "calc/can/controller_text.h"
#include "calc/can/timing.h"
#include "calc/can/fd_text.h"
#include "calc/code/c_text.h"
#include "calc/core/translated_later.h"
#include "calc/network/columns.h"
#include "calc/network/fd_text.h"
#include "calc/network/text.h"
#include "calc/proof/text.h"

#include <gtk/gtk.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/combobox.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/stock.h>
#include <gtkmm/viewport.h>


#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <charconv>
#include <vector>

namespace {

// A frame as the entry shows it: "123#DEADBEEF01234567", or an FD frame
// "123##1DEADBEEF…" with its flags.
std::string frameText(const ProofFrame& frame)
{
    std::string text(4 + 2 + 2 * frame.data.size() + 1, '\0');
    int at = std::snprintf(text.data(), text.size(), "%03X#", unsigned(frame.id));
    if (frame.fd)
        at += std::snprintf(text.data() + at, text.size() - at, "#%X", unsigned(frame.brs) | unsigned(frame.esi) << 1);
    for (std::uint8_t byte : frame.data)
        at += std::snprintf(text.data() + at, text.size() - at, "%02X", unsigned(byte));
    text.resize(std::size_t(at));
    return text;
}

} // namespace

NetworkPage::NetworkPage() : nodeMenu(nodeView, "menu_nodes"), planMenu(planView, "menu_network")
{
    page.set_name("vbox_network");
    page.set_spacing(6);
    hint.set_name("label_network_hint");
    hint.set_line_wrap(true);
    hint.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    hint.set_alignment(0, 0.5);
    hint.set_text(translated("Noch kein Knoten: „Knoten hinzufügen“ legt einen an; tragen Sie "
                          "Name, Takt in Hz, Controller und, für einen Knoten, dessen Firmware bleibt, "
                          "seine Registerwerte ein (0x02 0x28 0x1E). „Berechnen“ plant dann das Netz "
                          "für die CAN-Baud."));
    page.pack_start(hint, false, false);
    // The data rate above the nodes: empty, a classic network.
    dataRateBox.set_spacing(6);
    dataRateLabel.set_text(translated("Datenrate [kbit/s]"));
    boundLabel(dataRateLabel, "Datenrate [kbit/s]");
    dataRateLabel.set_mnemonic_widget(dataRateEntry);
    dataRateEntry.set_name("entry_data_rate");
    dataRateEntry.set_max_length(kInputTextMax);
    dataRateEntry.set_width_chars(10);
    dataRateEntry.set_tooltip_text(translated("Bitrate der Datenphase eines CAN-FD-Netzes; leer: ein klassisches Netz"));
    dataRateEntry.signal_changed().connect(sigc::mem_fun(*this, &NetworkPage::onNodesChanged));
    dataRateBox.pack_start(dataRateLabel, false, false);
    dataRateBox.pack_start(dataRateEntry, false, false);
    page.pack_start(dataRateBox, false, false);

    // The nodes: name, clock and fixed bytes, each edited in place.
    nodes = Gtk::ListStore::create(nodeColumns);
    nodeView.set_name("treeview_nodes");
    nodeView.set_model(nodes);
    auto* warning = Gtk::manage(new Gtk::CellRendererPixbuf);
    auto* warningColumn = Gtk::manage(new Gtk::TreeViewColumn(""));
    warningColumn->pack_start(*warning, false);
    warningColumn->add_attribute(warning->property_stock_id(), nodeColumns.warning);
    nodeView.append_column(*warningColumn);
    const struct {
        const char* title;
        Gtk::TreeModelColumn<Glib::ustring>* column;
        Gtk::TreeViewColumn** shown;
    } edited[] = {{N_("Knoten"), &nodeColumns.name, &nameColumn},
                  {N_("Takt[Hz]"), &nodeColumns.clock, &clockColumn},
                  {N_("Feste Bytes"), &nodeColumns.bytes, nullptr}};
    // The controller's column stands before the fixed values, which are in
    // its registers' order.
    // The controller is picked from the families' names.
    familyRecord.add(familyName);
    familyNames = Gtk::ListStore::create(familyRecord);
    for (const CanFamily& family : canFamilies())
        (*familyNames->append())[familyName] = family.name;
    for (const auto& e : edited) {
        if (e.column == &nodeColumns.bytes) {
            auto* combo = Gtk::manage(new Gtk::CellRendererCombo);
            combo->property_model() = familyNames;
            combo->property_text_column() = familyName.index();
            combo->property_has_entry() = false;
            combo->property_editable() = true;
            combo->signal_edited().connect(
                sigc::bind(sigc::mem_fun(*this, &NetworkPage::onNodeEdited), &nodeColumns.controller));
            combo->signal_editing_started().connect(
                sigc::mem_fun(*this, &NetworkPage::onControllerEditingStarted));
            auto* column = Gtk::manage(new Gtk::TreeViewColumn(translated("Controller")));
            controllerColumn = column;
            column->pack_start(*combo, true);
            column->add_attribute(combo->property_text(), nodeColumns.controller);
            column->set_resizable(true);
            nodeView.append_column(*column);
        }
        auto* renderer = Gtk::manage(new Gtk::CellRendererText);
        renderer->property_editable() = true;
        renderer->signal_editing_started().connect(sigc::mem_fun(*this, &NetworkPage::onEditingStarted));
        renderer->signal_edited().connect(
            sigc::bind(sigc::mem_fun(*this, &NetworkPage::onNodeEdited), e.column));
        auto* column = Gtk::manage(new Gtk::TreeViewColumn(translated(e.title)));
        column->pack_start(*renderer, true);
        column->add_attribute(renderer->property_text(), *e.column);
        column->set_resizable(true);
        nodeView.append_column(*column);
        if (e.shown)
            *e.shown = column;
    }
    // The clock's header says which clock each controller counts, and so
    // does a node's clock or controller cell for its own; the rest of a
    // row tells why it cannot be read.
    std::string clocks = translated("Der Takt, den der Controller des Knotens zählt:");
    for (const CanFamily& family : canFamilies())
        clocks += "\n" + familyClockNote(family);
    auto* clockHeader = Gtk::manage(new Gtk::Label(translated("Takt[Hz]")));
    clockHeader->set_tooltip_text(clocks);
    clockHeader->show();
    clockColumn->set_widget(*clockHeader);
    nodeView.set_has_tooltip(true);
    nodeView.signal_query_tooltip().connect(sigc::mem_fun(*this, &NetworkPage::onNodeTooltip));
    nodeView.signal_key_press_event().connect(sigc::mem_fun(*this, &NetworkPage::onNodeKeyPress), false);
    nodeView.get_selection()->signal_changed().connect(
        sigc::mem_fun(*this, &NetworkPage::onNodeSelectionChanged));
    nodeScroller.set_name("GtkScrolledWindowNodes");
    nodeScroller.set_shadow_type(Gtk::SHADOW_IN);
    nodeScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    nodeScroller.add(nodeView);
    page.pack_start(nodeScroller, true, true);

    buttons.set_name("hbuttonbox_nodes");
    buttons.set_layout(Gtk::BUTTONBOX_START);
    buttons.set_spacing(6);
    addButton.set_name("button_add_node");
    addButton.set_use_underline(true);
    addButton.set_label(translated("Knoten _hinzufügen"));
    boundLabelOf(addButton, "Knoten _hinzufügen");
    removeButton.set_name("button_remove_node");
    removeButton.set_use_underline(true);
    removeButton.set_label(translated("_Entfernen"));
    boundLabelOf(removeButton, "_Entfernen");
    removeButton.set_sensitive(false);
    proveButton.set_name("button_prove");
    proveButton.set_use_underline(true);
    proveButton.set_label(translated("_Prüfen"));
    boundLabelOf(proveButton, "_Prüfen");
    proveButton.set_sensitive(false);
    buttons.pack_start(addButton);
    buttons.pack_start(removeButton);
    buttons.pack_start(proveButton);
    proveButton.signal_clicked().connect(sigc::mem_fun(*this, &NetworkPage::proveShownPlan));
    page.pack_start(buttons, false, false);
    addButton.signal_clicked().connect(sigc::mem_fun(*this, &NetworkPage::onAddNode));
    removeButton.signal_clicked().connect(sigc::mem_fun(*this, &NetworkPage::onRemoveNode));
    nodeMenu.addItem(translated("Knoten hinzufügen"), "menuitem_add_node", [] { return true; },
                     [this] { onAddNode(); });
    nodeMenu.addItem(
        translated("Entfernen"), "menuitem_remove_node",
        [this] { return nodeView.get_selection()->count_selected_rows() > 0; },
        [this] { onRemoveNode(); });

    // The plan: a row a node, the columns every front end shows.
    for (std::size_t i = 0; i < std::max(networkViewColumns().size(), fdNetworkViewColumns().size()); ++i)
        planColumns.emplace_back();
    for (auto& column : planColumns)
        planRecord.add(column);
    planRecord.add(planWarning);
    planRecord.add(planReason);
    planRows = Gtk::ListStore::create(planRecord);
    planView.set_name("treeview3");
    planView.set_model(planRows);
    showPlanColumns(false);
    planView.set_tooltip_column(planReason.index());
    planView.get_selection()->signal_changed().connect([this] { selectedNodeChanged.emit(); });
    planScroller.set_name("GtkScrolledWindowPlan");
    planScroller.set_shadow_type(Gtk::SHADOW_IN);
    planScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    planScroller.add(planView);
    page.pack_start(planScroller, true, true);
    summary.set_name("label_network");
    summary.set_alignment(0, 0);
    summaryScroller.set_name("scrolled_network_summary");
    summaryScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    summaryScroller.set_shadow_type(Gtk::SHADOW_NONE);
    summaryScroller.add(summary);
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(summaryScroller.get_child()))
        viewport->set_shadow_type(Gtk::SHADOW_NONE);
    page.pack_start(summaryScroller, false, false);

    // The proof of the plan shown: its progress while it runs, then each
    // node's bit and margin and the sweeps' lines.
    proofExpander.set_name("expander_proof");
    proofExpander.set_label(translated("Prüfung"));
    boundLabelOf(proofExpander, "Prüfung");
    proofBox.set_spacing(4);
    progressBox.set_spacing(6);
    proofProgress.set_name("progressbar_proof");
    cancelProofButton.set_name("button_prove_cancel");
    cancelProofButton.set_label(translated("Abbrechen"));
    boundLabelOf(cancelProofButton, "Abbrechen");
    cancelProofButton.signal_clicked().connect([this] {
        cancelProof();
        clearProof(translated("Prüfung abgebrochen"));
    });
    progressBox.pack_start(proofProgress, true, true);
    progressBox.pack_start(cancelProofButton, false, false);
    proofView.set_name("drawingarea_proof");
    proofLines.set_name("label_proof");
    proofLines.set_alignment(0, 0);
    frameBox.set_spacing(6);
    frameLabel.set_text(translated("Rahmen (Kennung#Daten)"));
    boundLabel(frameLabel, "Rahmen (Kennung#Daten)");
    frameEntry.set_name("entry_proof_frame");
    frameEntry.set_max_length(kFrameTextMax);
    frameEntry.set_text(frameText(ProofFrame{}));
    frameBox.pack_start(frameLabel, false, false);
    frameBox.pack_start(frameEntry, true, true);
    proofBox.pack_start(frameBox, false, false);
    proofBox.pack_start(progressBox, false, false);
    proofScroller.set_name("scrolled_proof");
    proofScroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    proofScroller.set_shadow_type(Gtk::SHADOW_NONE);
    proofScroller.add(proofView);
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(proofScroller.get_child()))
        viewport->set_shadow_type(Gtk::SHADOW_NONE);
    proofBox.pack_start(proofScroller, false, false);
    proofBox.pack_start(proofLines, false, false);
    proofExpander.add(proofBox);
    page.pack_start(proofExpander, false, false);
    // The progress and "Abbrechen" are shown while a proof runs alone: the
    // page's show_all leaves their row hidden, and the row is shown and
    // hidden whole.
    progressBox.set_no_show_all(true);
    proofProgress.show();
    cancelProofButton.show();
    // What the page keeps in view follows the fonts and the proof's being
    // open.
    for (Gtk::Widget* styled : std::initializer_list<Gtk::Widget*>{&nodeView, &planView, &summary})
        styled->signal_style_changed().connect([this](const Glib::RefPtr<Gtk::Style>&) { keepRowsInView(); });
    proofExpander.property_expanded().signal_changed().connect(sigc::mem_fun(*this, &NetworkPage::sizeSummary));
    keepRowsInView();

    planMenu.addItem(
        translated("Knoten als C kopieren"), "menuitem_network_copy_node",
        [this] { return selectedNode() != nullptr; }, [this] { copySelectedNode(); });
    planMenu.addItem(translated("Alle als Header kopieren"), "menuitem_network_copy_all",
                     [this] { return planAsHeader().has_value(); },
                     [this] {
                         if (const std::optional<std::string> header = planAsHeader())
                             Gtk::Clipboard::get()->set_text(*header);
                     });
}

NetworkPage::~NetworkPage()
{
    proofSteps.disconnect();
}

void NetworkPage::showPlanColumns(bool fd)
{
    if (fd == fdColumns && !planView.get_columns().empty())
        return;
    fdColumns = fd;
    planView.remove_all_columns();
    // The node a warning concerns is marked, as the node list marks a node
    // it cannot read.
    auto* planIcon = Gtk::manage(new Gtk::CellRendererPixbuf);
    auto* planIconColumn = Gtk::manage(new Gtk::TreeViewColumn(""));
    planIconColumn->pack_start(*planIcon, false);
    planIconColumn->add_attribute(planIcon->property_stock_id(), planWarning);
    planView.append_column(*planIconColumn);
    std::vector<const char*> titles;
    if (fd)
        for (const FdViewColumn& column : fdNetworkViewColumns())
            titles.push_back(column.title);
    else
        for (const NetworkColumn* column : networkViewColumns())
            titles.push_back(column->title);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        planView.append_column(translated(titles[i]), planColumns[i]);
        // Headers in the small type and in two lines, so that a column is
        // no wider than its figures need and the plan's first columns stay
        // in view: apart at the last space ("max." over "Buslänge[m]"),
        // else the unit under its name ("Fehler" over "[%]").
        const std::string title = translated(titles[i]);
        std::size_t apart = title.rfind(' ');
        const bool atSpace = apart != std::string::npos;
        if (!atSpace)
            apart = title.find('[');
        const bool twoLines = apart != std::string::npos && apart > 0;
        auto* header = Gtk::manage(new Gtk::Label);
        header->set_markup(
            "<small>"
            + Glib::Markup::escape_text(twoLines ? title.substr(0, apart) + "\n" + title.substr(atSpace ? apart + 1 : apart)
                                                 : title)
            + "</small>");
        header->show();
        planView.get_column(int(i) + 1)->set_widget(*header);
        // An FD node's registers, one a line, in the headers' small type.
        if (fd && fdNetworkViewColumns()[i].registerLines) {
            GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(planView.get_column(int(i) + 1)->gobj()));
            g_object_set(cells->data, "scale", PANGO_SCALE_SMALL, nullptr);
            g_list_free(cells);
        }
    }
}

void NetworkPage::fitColumnsToRows(Gtk::TreeView& view)
{
    // A column only grows with its rows' text; measured anew, it takes the
    // width of the rows it holds now.
    for (Gtk::TreeViewColumn* column : view.get_columns())
        column->queue_resize();
}

void NetworkPage::keepRowsInView()
{
    // A row is as tall as its text's cell and the view's separator; the
    // header as its tallest column button; the scroller's frame and, for
    // the plan, its sideways bar come on top.
    const auto rowsHeight = [](Gtk::TreeView& view, Gtk::ScrolledWindow& scroller, bool sidewaysBar) {
        Gtk::CellRendererText probe;
        probe.property_text() = "Ag";
        int x = 0, y = 0, width = 0, cell = 0, separator = 0, spacing = 0;
        probe.get_size(view, x, y, width, cell);
        gtk_widget_style_get(GTK_WIDGET(view.gobj()), "vertical-separator", &separator, nullptr);
        gtk_widget_style_get(GTK_WIDGET(scroller.gobj()), "scrollbar-spacing", &spacing, nullptr);
        // The headers are the columns' buttons, as tall as the tallest.
        int header = 0;
        for (Gtk::TreeViewColumn* column : view.get_columns())
            if (GtkWidget* button = column->gobj()->button) {
                GtkRequisition asked;
                gtk_widget_size_request(button, &asked);
                header = std::max(header, asked.height);
            }
        return 2 * scroller.get_style()->get_ythickness() + header + kRowsKept * (cell + separator)
               + (sidewaysBar ? scroller.get_hscrollbar()->size_request().height + spacing : 0);
    };
    nodeScroller.set_size_request(-1, rowsHeight(nodeView, nodeScroller, false));
    planScroller.set_size_request(-1, rowsHeight(planView, planScroller, true));
    sizeSummary();
}

void NetworkPage::sizeSummary()
{
    // Each line in view, with room for the bar that scrolls a longer one
    // sideways; at least the two lines of figures, so that a plan does not
    // move what is below it.
    const std::string text = summary.get_text().raw();
    const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    const int most = proofExpander.get_expanded() ? kLinesWithProof : int(kWarningsShown) + 3;
    int width = 0, lineHeight = 0, spacing = 0;
    summary.create_pango_layout("Ag")->get_pixel_size(width, lineHeight);
    gtk_widget_style_get(GTK_WIDGET(summaryScroller.gobj()), "scrollbar-spacing", &spacing, nullptr);
    const int height = std::clamp(lines, 2, most) * lineHeight + summaryScroller.get_hscrollbar()->size_request().height
                       + spacing;
    int asked = 0;
    summaryScroller.get_size_request(width, asked);
    if (asked != height)
        summaryScroller.set_size_request(-1, height);
}

void NetworkPage::showHint()
{
    hint.set_visible(nodes->children().empty());
}

std::string NetworkPage::firstFreeName() const
{
    // Of n nodes, one of node1 to node(n + 1) is free: one pass marks those
    // taken.
    const std::size_t count = nodes->children().size();
    std::vector<bool> taken(count + 2, false);
    for (const Gtk::TreeModel::Row& row : nodes->children()) {
        const std::string name = Glib::ustring(row[nodeColumns.name]).raw();
        if (name.rfind("node", 0) != 0 || name.size() == 4 || name[4] == '0' || name.size() > 24)
            continue;
        std::size_t number = 0;
        const char* end = name.data() + name.size();
        if (std::from_chars(name.data() + 4, end, number).ptr == end && number < taken.size())
            taken[number] = true;
    }
    std::size_t number = 1;
    while (taken[number])
        ++number;
    return "node" + std::to_string(number);
}

void NetworkPage::onAddNode()
{
    finishEditing();
    Gtk::TreeModel::Row row = *nodes->append();
    row[nodeColumns.name] = firstFreeName();
    row[nodeColumns.clock] = "";
    row[nodeColumns.controller] = ownCanFamily().name;
    row[nodeColumns.bytes] = "";
    showHint();
    onNodesChanged();
    nodeView.set_cursor(nodes->get_path(row), *clockColumn, true);
}

void NetworkPage::onRemoveNode()
{
    finishEditing();
    if (const Gtk::TreeModel::iterator selected = nodeView.get_selection()->get_selected()) {
        nodes->erase(selected);
        fitColumnsToRows(nodeView);
        onNodesChanged();
    }
    showHint();
}

void NetworkPage::onNodeSelectionChanged()
{
    removeButton.set_sensitive(nodeView.get_selection()->count_selected_rows() > 0);
}

bool NetworkPage::onNodeKeyPress(GdkEventKey* event)
{
    // Keys an editor in a cell leaves alone reach the view too.
    const Gtk::TreeModel::iterator selected = nodeView.get_selection()->get_selected();
    if (editor || !selected || (event->state & gtk_accelerator_get_default_mod_mask()) != 0)
        return false;
    if (event->keyval == GDK_KEY_Delete || event->keyval == GDK_KEY_KP_Delete) {
        onRemoveNode();
        return true;
    }
    if (event->keyval == GDK_KEY_F2) {
        nodeView.set_cursor(nodes->get_path(selected), *nameColumn, true);
        return true;
    }
    return false;
}

bool NetworkPage::onNodeTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip)
{
    GtkTreeModel* model = nullptr;
    GtkTreePath* path = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_view_get_tooltip_context(nodeView.gobj(), &x, &y, keyboard, &model, &path, &iter))
        return false;
    // The column under the pointer, or the cursor's from the keyboard.
    GtkTreeViewColumn* column = nullptr;
    if (keyboard)
        gtk_tree_view_get_cursor(nodeView.gobj(), nullptr, &column);
    else
        gtk_tree_view_get_path_at_pos(nodeView.gobj(), x, y, nullptr, &column, nullptr, nullptr);
    const Gtk::TreeModel::Row row = *nodes->get_iter(Gtk::TreePath(path, true));
    const bool clockCell = column && (column == clockColumn->gobj() || column == controllerColumn->gobj());
    const std::string reason = Glib::ustring(row[nodeColumns.reason]).raw();
    bool shown = true;
    if (clockCell) {
        const CanFamily* family = findCanFamily(Glib::ustring(row[nodeColumns.controller]).c_str());
        tooltip->set_text(familyClockNote(family ? *family : ownCanFamily()));
        gtk_tree_view_set_tooltip_cell(nodeView.gobj(), tooltip->gobj(), path, column, nullptr);
    } else if (!reason.empty()) {
        tooltip->set_markup(reason);
        gtk_tree_view_set_tooltip_row(nodeView.gobj(), tooltip->gobj(), path);
    } else {
        shown = false;
    }
    gtk_tree_path_free(path);
    return shown;
}

void NetworkPage::onControllerEditingStarted(Gtk::CellEditable* editable, const Glib::ustring&)
{
    // The combo names the clock of the family it shows, as the cell does.
    auto* combo = dynamic_cast<Gtk::ComboBox*>(editable);
    if (!combo)
        return;
    const auto describe = [combo, this] {
        const Gtk::TreeModel::iterator active = combo->get_active();
        const CanFamily* family =
            active ? findCanFamily(Glib::ustring((*active)[familyName]).c_str()) : nullptr;
        combo->set_tooltip_text(familyClockNote(family ? *family : ownCanFamily()));
    };
    describe();
    combo->signal_changed().connect(describe);
}

void NetworkPage::onEditingStarted(Gtk::CellEditable* editable, const Glib::ustring&)
{
    // The toolkit cancels an edit whose editor loses the focus, throwing
    // its text away: end it as Enter does before the renderer's handler
    // (which runs after the default) cancels it. Escape and Enter remove
    // the editor themselves.
    auto* entry = dynamic_cast<Gtk::Entry*>(editable);
    if (!entry)
        return;
    editor = entry;
    entry->set_max_length(kInputTextMax);
    entry->signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            finishEditing();
            return false;
        },
        false);
    editable->signal_remove_widget().connect(
        [this, entry] {
            if (editor == entry)
                editor = nullptr;
        },
        false);
}

void NetworkPage::finishEditing()
{
    if (!editor)
        return;
    // As Enter ends it: the renderer reports the text as edited, and
    // taking it into the row may end the edit and destroy the editor on
    // the way, so the object is held until both steps are done.
    GtkCellEditable* editable = GTK_CELL_EDITABLE(g_object_ref(editor->gobj()));
    editor = nullptr;
    gtk_cell_editable_editing_done(editable);
    gtk_cell_editable_remove_widget(editable);
    g_object_unref(editable);
}

void NetworkPage::onNodeEdited(const Glib::ustring& path, const Glib::ustring& text,
                               Gtk::TreeModelColumn<Glib::ustring>* column)
{
    const Gtk::TreeModel::iterator row = nodes->get_iter(path);
    if (!row || Glib::ustring((*row)[*column]) == text)
        return;
    const bool shorter = text.size() < Glib::ustring((*row)[*column]).size();
    (*row)[*column] = text;
    // The warning was about the text as it was when "Berechnen" read it.
    (*row)[nodeColumns.warning] = "";
    (*row)[nodeColumns.reason] = "";
    if (shorter)
        fitColumnsToRows(nodeView);
    onNodesChanged();
}

void NetworkPage::onNodesChanged()
{
    if (plan || !summary.get_text().empty())
        clearPlan(translated("Die Knoten haben sich geändert: „Berechnen“ plant neu"));
}

void NetworkPage::clearPlan(const std::string& why)
{
    cancelProof();
    clearProof("");
    plan.reset();
    fdPlan.reset();
    proveButton.set_sensitive(false);
    if (!planRows->children().empty()) {
        planRows->clear();
        fitColumnsToRows(planView);
    }
    summary.set_text(why);
    summary.set_has_tooltip(false);
    sizeSummary();
    selectedNodeChanged.emit();
}

void NetworkPage::makePlan(double can, const BusInputs& bus, std::optional<double> asymmetryNs)
{
    std::vector<NetworkNode> network;
    std::unordered_set<std::string> names;
    const Notation notation = localeNotation();
    bool readable = true;
    for (const Gtk::TreeModel::Row& row : nodes->children()) {
        const std::string bytes = Glib::ustring(row[nodeColumns.bytes]).raw();
        const std::string name = Glib::ustring(row[nodeColumns.name]).raw();
        const CanFamily* family = findCanFamily(Glib::ustring(row[nodeColumns.controller]).c_str());
        NetworkNode node;
        const NodeInputFault fault = readNetworkNode(
            name, Glib::ustring(row[nodeColumns.clock]).raw(),
            bytes.find_first_not_of(' ') == std::string::npos ? std::nullopt : std::optional(bytes), notation,
            !names.insert(name).second, node, family ? *family : ownCanFamily());
        const std::string why = nodeInputFaultText(fault, bytes, *node.family);
        row[nodeColumns.warning] = why.empty() ? "" : Gtk::Stock::DIALOG_WARNING.id;
        row[nodeColumns.reason] = Glib::Markup::escape_text(why);  // the tooltip column holds markup
        readable = readable && why.empty();
        network.push_back(node);
    }
    // The data rate: none, a classic network; one not below the
    // arbitration rate, an FD network.
    const std::string dataRateText = dataRateEntry.get_text().raw();
    std::optional<double> dataRate;
    const bool classic = dataRateText.find_first_not_of(" \t") == std::string::npos;
    if (!classic)
        dataRate = parseLocaleNumber(dataRateText);
    const bool dataRateWrong = !classic && !(dataRate && *dataRate >= can);
    if (dataRateWrong) {
        dataRateEntry.set_icon_from_stock(Gtk::Stock::DIALOG_WARNING, Gtk::ENTRY_ICON_SECONDARY);
        dataRateEntry.set_icon_tooltip_text(translated("Datenrate ist keine Zahl ab der CAN-Baud"),
                                            Gtk::ENTRY_ICON_SECONDARY);
    } else {
        gtk_entry_set_icon_from_stock(dataRateEntry.gobj(), GTK_ENTRY_ICON_SECONDARY, nullptr);
    }
    if (network.empty())
        return clearPlan("");
    if (!readable)
        return clearPlan(translated("Nicht jeder Knoten ist lesbar: siehe die Warnzeichen"));
    if (dataRateWrong)
        return clearPlan(translated("Datenrate ist keine Zahl ab der CAN-Baud"));
    if (dataRate) {
        FdNetworkPlan fd = planFdNetwork(can, network, bus, {*dataRate, std::nullopt, asymmetryNs});
        if (fd.failure)
            return clearPlan(fdNetworkFailureText(fd, network));
        NetworkPlan view = fdProofView(fd);
        return showPlan(std::move(view), std::move(fd));
    }
    NetworkPlan made = planNetwork(can, network, bus);
    if (made.failure)
        return clearPlan(networkFailureText(made));
    showPlan(std::move(made), std::nullopt);
}

void NetworkPage::showPlan(NetworkPlan made, std::optional<FdNetworkPlan> fd)
{
    plan.reset();
    fdPlan.reset();
    if (!planRows->children().empty()) {
        planRows->clear();
        fitColumnsToRows(planView);
    }
    showPlanColumns(fd.has_value());
    // The frame the proof sends by default follows the kind of network;
    // one typed stays.
    const std::string classicFrame = frameText(ProofFrame{}), fdFrame = frameText(defaultFdProofFrame());
    if (frameEntry.get_text().raw() == (fd ? classicFrame : fdFrame))
        frameEntry.set_text(fd ? fdFrame : classicFrame);
    for (std::size_t n = 0; n < made.nodes.size(); ++n) {
        Gtk::TreeModel::Row row = *planRows->append();
        if (fd)
            for (std::size_t i = 0; i < fdNetworkViewColumns().size(); ++i)
                row[planColumns[i]] = fdNetworkCellText(fdNetworkViewColumns()[i], made, *fd, n);
        else
            for (std::size_t i = 0; i < networkViewColumns().size(); ++i)
                row[planColumns[i]] = networkCellText(*networkViewColumns()[i], made.nodes[n]);
        std::string reason;
        for (const std::string& warning : nodeWarningTexts(made, n))
            reason += (reason.empty() ? "" : "\n") + warning;
        // A row without a warning keeps no text in its tooltip column,
        // so that it shows no tooltip; the column holds markup. An FD
        // node's tells the condition that binds its tolerance.
        if (!reason.empty())
            row[planWarning] = Gtk::Stock::DIALOG_WARNING.id;
        if (fd)
            reason = formatMessage("Toleranz: %s", canFdConditionText(fd->nodes[n].tolerance.condition).c_str())
                     + (reason.empty() ? "" : "\n") + reason;
        if (!reason.empty())
            row[planReason] = Glib::Markup::escape_text(reason);
    }
    // A new plan opens at its first row, whole, wherever the last one was
    // scrolled to.
    planScroller.get_vadjustment()->set_value(0);
    summary.set_text(fd ? fdNetworkSummaryText(*fd) : networkSummaryText(made, "\n", kWarningsShown));
    sizeSummary();
    // Every warning where the lines show only the first.
    std::string all;
    for (const NetworkWarning& warning : made.warnings)
        all += (all.empty() ? "" : "\n") + networkWarningText(warning, made);
    if (made.warnings.size() > kWarningsShown)
        summary.set_tooltip_text(all);
    else
        summary.set_has_tooltip(false);
    plan = std::move(made);
    fdPlan = std::move(fd);
    cancelProof();
    clearProof("");
    proveButton.set_sensitive(true);
    selectedNodeChanged.emit();
}

void NetworkPage::proveShownPlan()
{
    if (!plan)
        return;
    cancelProof();
    clearProof("");
    const ProofFrameRead frame = readProofFrame(std::string(trimmedSpace(frameEntry.get_text().raw())));
    proofExpander.set_expanded(true);
    if (const std::string wrong = proofFrameErrorText(frame, fdPlan.has_value()); !wrong.empty())
        return clearProof(formatMessage("Rahmen: %s", wrong.c_str()));
    if (fdPlan)
        prover.emplace(proofInputsOf(*fdPlan, frame.frame));
    else
        prover.emplace(proofInputsOf(*plan, *frame.frame));
    proofProgress.set_fraction(0);
    progressBox.show();
    proveButton.set_sensitive(false);
    proofSteps = Glib::signal_idle().connect(sigc::mem_fun(*this, &NetworkPage::onProofSteps));
}

bool NetworkPage::onProofSteps()
{
    // Steps for a few milliseconds at a time, so that input and drawing go on.
    const gint64 until = g_get_monotonic_time() + 15000;
    bool more = true;
    while (more && g_get_monotonic_time() < until)
        more = prover->step();
    proofProgress.set_fraction(prover->progress());
    if (more)
        return true;
    const PlanProof proof = prover->result();
    prover.reset();
    progressBox.hide();
    proveButton.set_sensitive(plan.has_value());
    showProof(proof);
    return false;
}

void NetworkPage::cancelProof()
{
    proofSteps.disconnect();
    if (prover) {
        prover.reset();
        progressBox.hide();
        proveButton.set_sensitive(plan.has_value());
    }
}

void NetworkPage::clearProof(const std::string& why)
{
    // Nothing is asked of the toolkit where nothing was shown: each
    // "Berechnen" clears the proof.
    if (!proofView.layout().rows.empty()) {
        proofView.setNodes({});
        proofScroller.set_size_request(-1, -1);
    }
    if (proofLines.get_text() != why)
        proofLines.set_text(why);
}

void NetworkPage::showProof(const PlanProof& proof)
{
    std::vector<ProofPictureNode> picture;
    for (std::size_t n = 0; n < proof.nodes.size() && n < plan->nodes.size(); ++n) {
        const PlannedNode& node = plan->nodes[n];
        const CanTiming& timing = node.row.timing;
        const double quantum = canQuantumNs(timing, node.fcpu);
        picture.push_back({node.name, timing.bitQuanta() * quantum, timing.samplePointQuanta() * quantum,
                           timing.bitQuanta(), proof.nodes[n]});
    }
    proofView.setNodes(std::move(picture));
    const std::vector<ProofRowLayout>& rows = proofView.layout().rows;
    const int shown = std::min<int>(kProofRowsShown, int(rows.size()));
    proofScroller.set_size_request(-1, shown == 0 ? -1
                                                  : static_cast<int>(rows[shown - 1].barY + rows[shown - 1].barHeight + 3));
    std::string lines;
    for (const std::string& line : fdPlan ? proofSweepLines(proof, *fdPlan) : proofSweepLines(proof, *plan))
        lines += (lines.empty() ? "" : "\n") + line;
    if (!proof.ok)
        lines = proofFailureText(proof, *plan) + "\n" + lines;
    proofLines.set_text(lines);
}

std::optional<std::size_t> NetworkPage::selectedIndex()
{
    const Gtk::TreeModel::iterator selected = planView.get_selection()->get_selected();
    if (!plan || !selected)
        return std::nullopt;
    const std::size_t node = static_cast<std::size_t>(planRows->get_path(selected)[0]);
    return node < plan->nodes.size() ? std::optional(node) : std::nullopt;
}

const PlannedNode* NetworkPage::selectedNode()
{
    const std::optional<std::size_t> node = selectedIndex();
    return node ? &plan->nodes[*node] : nullptr;
}

std::optional<std::string> NetworkPage::planAsHeader() const
{
    if (fdPlan)
        return fdNetworkPlanAsHeader(*fdPlan, TextFor::Copy);
    return plan ? networkPlanAsHeader(*plan, TextFor::Copy) : std::nullopt;
}

void NetworkPage::copySelectedNode()
{
    const std::optional<std::size_t> n = selectedIndex();
    if (!n)
        return;
    const PlannedNode& node = plan->nodes[*n];
    if (fdPlan)
        Gtk::Clipboard::get()->set_text(canFdSettingAsC(*node.family, node.values, node.fcpu,
                                                        fdPlan->arbitration.nodes[*n].row, fdPlan->nodes[*n].data,
                                                        plan->bus, nodeWarningTexts(*plan, *n), TextFor::Copy));
    else
        Gtk::Clipboard::get()->set_text(plannedNodeAsC(node, *plan, TextFor::Copy));
}
