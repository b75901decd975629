#pragma once

#include <gtkmm/treeview.h>

// The type-ahead search of a result view, as the toolkit has it (typing
// into the view finds the first row whose cell in the search column starts
// with the typed text), but quick on 262,144 rows: rows are compared
// without allocating or case-folding per row, and the search box takes at
// most 32 characters, so that a long paste is cut.
void useTypeAheadSearch(Gtk::TreeView& view);
