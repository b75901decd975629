#pragma once

#include <gtkmm/treemodelsort.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <initializer_list>

// What the UART and the CAN result tables have in common: their text
// columns and the way a header click sorts them.

// Gives the view one text column per title, in order; column i shows and
// sorts by model column i and reports its header clicks to onClicked.
// Until its first search the view holds an empty store of the given columns:
// without any model the toolkit would show no column headers at all.
void addResultColumns(Gtk::TreeView& view, const Gtk::TreeModel::ColumnRecord& modelColumns,
                      std::initializer_list<const char*> titles,
                      const sigc::slot<void, Gtk::TreeViewColumn*>& onClicked);

// Runs after the toolkit's own reaction to a header click and decides the
// final sort: a click on the column sorted last flips the stored direction,
// a click on another column sorts it ascending. The stored column and
// direction outlive the adapter, which each search replaces. Before the
// first search there is no adapter and the click changes nothing.
void sortByHeader(Gtk::TreeViewColumn& column, int& sortColumn, Gtk::SortType& sortOrder,
                  const Glib::RefPtr<Gtk::TreeModelSort>& adapter);
