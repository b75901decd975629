#include "bounded_labels.h"

#include <gtkmm/expander.h>

void boundLabel(Gtk::Label& label, const char* untranslated)
{
    int characters = 0;
    for (const char* at = untranslated; *at; ++at)
        characters += (static_cast<unsigned char>(*at) & 0xC0) != 0x80;
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    label.set_max_width_chars(characters + kLabelSlackChars);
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
