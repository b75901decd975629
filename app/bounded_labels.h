#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

// A translated text sets the width of the label that shows it, and through
// it the window's. A one-line label of the window asks room for no more
// characters than its untranslated text has, and kLabelSlackChars more: a
// longer translation is ellipsized, so that none widens the window past
// the screen or squeezes the input beside it. (The catalogue itself takes
// no translation far longer than its text: translated.)

constexpr int kLabelSlackChars = 4;

// Bounds the label by its untranslated text, a msgid.
void boundLabel(Gtk::Label& label, const char* untranslated);

// The same for the label a button, a check button or an expander shows.
void boundLabelOf(Gtk::Bin& owner, const char* untranslated);

// A combo box with its items shown: it asks room for no more than the
// widest of them untranslated and kLabelSlackChars more, a longer
// translation ellipsized.
void boundItems(Gtk::ComboBoxText& combo, const std::vector<std::string>& shown,
                const std::vector<std::string>& untranslated);
