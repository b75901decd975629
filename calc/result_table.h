#pragma once

#include "calc/cell_text.h"

#include <gtkmm/liststore.h>
#include <gtkmm/treemodelsort.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// What the UART and the CAN result tables have in common: their text
// columns, their widths and the way a header click sorts them.

// Gives the view one text column per title, in order; column i shows and
// sorts by model column i and reports its header clicks to onClicked.
// Until its first search the view holds an empty store of the given columns:
// without any model the toolkit would show no column headers at all.
//
// The view runs in fixed-height mode with fixed-width columns, so that it
// does not measure every row of a large table; fitResultColumns gives the
// columns their widths for each new table.
void addResultColumns(Gtk::TreeView& view, const Gtk::TreeModel::ColumnRecord& modelColumns,
                      std::initializer_list<const char*> titles,
                      const sigc::slot<void, Gtk::TreeViewColumn*>& onClicked);

// A new, empty store of the given columns and a sorting wrapper over one.
// Both are the toolkit's own types: gtkmm's derived types would route every
// row access of a large table through C++ trampolines.
Glib::RefPtr<Gtk::ListStore> newResultStore(const Gtk::TreeModel::ColumnRecord& modelColumns);
Glib::RefPtr<Gtk::TreeModelSort> newSortAdapter(const Glib::RefPtr<Gtk::ListStore>& store);

// Makes every column as wide as the toolkit would make it after measuring
// all rows: wide enough for its widest cell text and for its header with
// the sort arrow, and in bold where some rows are drawn bold. Call before
// the view takes the new model.
void fitResultColumns(Gtk::TreeView& view, const std::vector<ColumnExtent>& extents,
                      bool boldRows);

// Scrolls a view that just took a new model so that the given row is the
// top visible row, without selecting it; nothing for a negative row.
void scrollToTop(Gtk::TreeView& view, std::ptrdiff_t row);

// The row's cell texts as the view shows them, tab-separated.
std::string shownRowText(Gtk::TreeView& view, const Gtk::TreeModel::iterator& row);

// Runs after the toolkit's own reaction to a header click and decides the
// final sort: a click on the column sorted last flips the stored direction,
// a click on another column sorts it ascending. The stored column and
// direction outlive the adapter, which each search replaces. Before the
// first search there is no adapter and the click changes nothing.
void sortByHeader(Gtk::TreeViewColumn& column, int& sortColumn, Gtk::SortType& sortOrder,
                  const Glib::RefPtr<Gtk::TreeModelSort>& adapter);
