#include "network_page.h"

#include "calc/translated_later.h"
#include "calc/c_text.h"
#include "calc/network_columns.h"
#include "calc/network_text.h"

#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/stock.h>
#include <libintl.h>

NetworkPage::NetworkPage() : planMenu(planView, "menu_network")
{
    page.set_name("vbox_network");
    page.set_spacing(6);
    hint.set_name("label_network_hint");
    hint.set_line_wrap(true);
    hint.set_alignment(0, 0.5);
    hint.set_text(gettext("Noch kein Knoten: „Knoten hinzufügen“ legt einen an; tragen Sie "
                          "Name, Takt in Hz und, für einen Knoten, dessen Firmware bleibt, seine "
                          "Bytes ein (0x02 0x28 0x1E). „Berechnen“ plant dann das Netz für die "
                          "CAN-Baud."));
    page.pack_start(hint, false, false);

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
    } edited[] = {{N_("Knoten"), &nodeColumns.name},
                  {N_("Takt[Hz]"), &nodeColumns.clock},
                  {N_("Feste Bytes"), &nodeColumns.bytes}};
    for (const auto& e : edited) {
        auto* renderer = Gtk::manage(new Gtk::CellRendererText);
        renderer->property_editable() = true;
        renderer->signal_edited().connect(
            sigc::bind(sigc::mem_fun(*this, &NetworkPage::onNodeEdited), e.column));
        auto* column = Gtk::manage(new Gtk::TreeViewColumn(gettext(e.title)));
        column->pack_start(*renderer, true);
        column->add_attribute(renderer->property_text(), *e.column);
        column->set_resizable(true);
        nodeView.append_column(*column);
        if (e.column == &nodeColumns.clock)
            clockColumn = column;
    }
    nodeView.set_tooltip_column(nodeColumns.reason.index());
    nodeScroller.set_name("GtkScrolledWindowNodes");
    nodeScroller.set_shadow_type(Gtk::SHADOW_IN);
    nodeScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    nodeScroller.add(nodeView);
    page.pack_start(nodeScroller, true, true);

    buttons.set_name("hbuttonbox_nodes");
    buttons.set_layout(Gtk::BUTTONBOX_START);
    buttons.set_spacing(6);
    addButton.set_name("button_add_node");
    addButton.set_label(gettext("Knoten hinzufügen"));
    removeButton.set_name("button_remove_node");
    removeButton.set_label(gettext("Entfernen"));
    buttons.pack_start(addButton);
    buttons.pack_start(removeButton);
    page.pack_start(buttons, false, false);
    addButton.signal_clicked().connect(sigc::mem_fun(*this, &NetworkPage::onAddNode));
    removeButton.signal_clicked().connect(sigc::mem_fun(*this, &NetworkPage::onRemoveNode));

    // The plan: a row a node, the columns every front end shows.
    for (std::size_t i = 0; i < networkColumns().size(); ++i)
        planColumns.emplace_back();
    for (auto& column : planColumns)
        planRecord.add(column);
    planRows = Gtk::ListStore::create(planRecord);
    planView.set_name("treeview3");
    planView.set_model(planRows);
    for (std::size_t i = 0; i < networkColumns().size(); ++i)
        planView.append_column(gettext(networkColumns()[i].title), planColumns[i]);
    planScroller.set_name("GtkScrolledWindowPlan");
    planScroller.set_shadow_type(Gtk::SHADOW_IN);
    planScroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    planScroller.add(planView);
    page.pack_start(planScroller, true, true);
    summary.set_name("label_network");
    summary.set_line_wrap(true);
    summary.set_alignment(0, 0.5);
    page.pack_start(summary, false, false);

    planMenu.addItem(
        gettext("Knoten als C kopieren"), "menuitem_network_copy_node",
        [this] { return shownPlan && planView.get_selection()->count_selected_rows() > 0; },
        [this] { copySelectedNode(); });
    planMenu.addItem(gettext("Alle als C kopieren"), "menuitem_network_copy_all",
                     [this] { return shownPlan.has_value(); },
                     [this] { Gtk::Clipboard::get()->set_text(planAsC()); });
}

void NetworkPage::showHint()
{
    hint.set_visible(nodes->children().empty());
}

void NetworkPage::onAddNode()
{
    // A new node named after its place, to be edited.
    Gtk::TreeModel::Row row = *nodes->append();
    row[nodeColumns.name] = "node" + std::to_string(nodes->children().size());
    row[nodeColumns.clock] = "";
    row[nodeColumns.bytes] = "";
    showHint();
    nodeView.set_cursor(nodes->get_path(row), *clockColumn, true);
}

void NetworkPage::onRemoveNode()
{
    if (const Gtk::TreeModel::iterator selected = nodeView.get_selection()->get_selected())
        nodes->erase(selected);
    showHint();
}

void NetworkPage::onNodeEdited(const Glib::ustring& path, const Glib::ustring& text,
                               Gtk::TreeModelColumn<Glib::ustring>* column)
{
    if (const Gtk::TreeModel::iterator row = nodes->get_iter(path)) {
        (*row)[*column] = text;
        // The warning was about the text as it was when "Berechnen" read it.
        (*row)[nodeColumns.warning] = "";
        (*row)[nodeColumns.reason] = "";
    }
}

void NetworkPage::clearPlan(const std::string& why)
{
    planRows->clear();
    shownPlan.reset();
    summary.set_text(why);
}

void NetworkPage::plan(double can, const BusInputs& bus)
{
    std::vector<NetworkNode> network;
    bool readable = true;
    for (const Gtk::TreeModel::Row& row : nodes->children()) {
        const std::string bytes = Glib::ustring(row[nodeColumns.bytes]).raw();
        NetworkNode node;
        const NodeInputFault fault = readNetworkNode(
            Glib::ustring(row[nodeColumns.name]).raw(), Glib::ustring(row[nodeColumns.clock]).raw(),
            bytes.find_first_not_of(' ') == std::string::npos ? std::nullopt : std::optional(bytes),
            network, node);
        const std::string why = nodeInputFaultText(fault);
        row[nodeColumns.warning] = why.empty() ? "" : Gtk::Stock::DIALOG_WARNING.id;
        row[nodeColumns.reason] = why;
        readable = readable && why.empty();
        network.push_back(node);
    }
    if (network.empty())
        return clearPlan("");
    if (!readable)
        return clearPlan(gettext("Nicht jeder Knoten ist lesbar: siehe die Warnzeichen"));
    const NetworkPlan made = planNetwork(can, network, bus);
    if (made.failure)
        return clearPlan(networkFailureText(made));
    planRows->clear();
    for (const PlannedNode& node : made.nodes) {
        Gtk::TreeModel::Row row = *planRows->append();
        for (std::size_t i = 0; i < networkColumns().size(); ++i)
            row[planColumns[i]] = networkCellText(networkColumns()[i], node);
    }
    shownPlan = made;
    shownBus = bus;
    summary.set_text(networkSummaryText(made));
}

std::string NetworkPage::planAsC() const
{
    return shownPlan ? networkPlanAsC(*shownPlan, TextFor::Copy) : "";
}

void NetworkPage::copySelectedNode()
{
    const Gtk::TreeModel::iterator selected = planView.get_selection()->get_selected();
    if (!selected || !shownPlan)
        return;
    const int node = planRows->get_path(selected)[0];
    Gtk::Clipboard::get()->set_text(plannedNodeAsC(shownPlan->nodes[node], *shownPlan, TextFor::Copy));
}
