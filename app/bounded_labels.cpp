#include "bounded_labels.h"

#include <gtk/gtk.h>
#include <gtkmm/expander.h>

#include <algorithm>

namespace {

int characters(const std::string& text)
{
    int count = 0;
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

} // namespace

void boundLabel(Gtk::Label& label, const char* untranslated)
{
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    label.set_max_width_chars(characters(untranslated) + kLabelSlackChars);
}

void boundItems(Gtk::ComboBoxText& combo, const std::vector<std::string>& shown,
                const std::vector<std::string>& untranslated)
{
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo.gobj()));
    for (GList* cell = cells; cell; cell = cell->next)
        if (GTK_IS_CELL_RENDERER_TEXT(cell->data))
            g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
    g_list_free(cells);
    // The widest item as shown and as the untranslated text would be, the
    // latter with room for kLabelSlackChars more characters.
    const auto widthOf = [&](const std::string& text) {
        int width = 0, height = 0;
        combo.create_pango_layout(text)->get_pixel_size(width, height);
        return width;
    };
    int widest = 0, bound = 0;
    for (const std::string& item : shown)
        widest = std::max(widest, widthOf(item));
    for (const std::string& item : untranslated)
        bound = std::max(bound, widthOf(item + std::string(kLabelSlackChars, 'n')));
    // A combo box asks for its widest item: where that is wider than the
    // bound, it asks for the bound, and the cell ellipsizes the rest.
    const int requested = combo.size_request().width;
    if (widest > bound)
        combo.set_size_request(requested - widest + bound, -1);
}

void boundLabelOf(Gtk::Bin& owner, const char* untranslated)
{
    // An expander's label is no child of its own.
    Gtk::Widget* shown = owner.get_child();
    if (auto* expander = dynamic_cast<Gtk::Expander*>(&owner))
        shown = expander->get_label_widget();
    if (auto* label = dynamic_cast<Gtk::Label*>(shown))
        boundLabel(*label, untranslated);
}
