#pragma once

#include "app/text/column_extent.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/treeview.h>

#include <vector>

// Widths for the fixed-width columns of a result view: each column as wide
// as the toolkit would make it after measuring every row, from the few
// texts among which the widest lies, so that no row is measured.
class ColumnFitter {
public:
    // A new theme or font measures anew.
    explicit ColumnFitter(Gtk::TreeView& view);

    // Makes every view column as wide as its widest cell text (measured in
    // bold where rows may be drawn bold) and its header with the sort arrow.
    // The renderers are the columns' text renderers, in view order; columns
    // beyond the extents given are as wide as their header.
    void fit(const std::vector<Gtk::CellRendererText*>& renderers,
             const std::vector<ColumnExtent>& extents, bool bold);

private:
    int textWidth(Gtk::CellRendererText& renderer, const std::string& text);

    Gtk::TreeView& view_;
    // Measured once for the view's style (empty: not yet).
    std::vector<int> headerWidths_;
    char widestDigit_ = '0';
    int cellPadding_ = 0;
};
