#include "column_widths.h"

#include <pango/pango.h>

#include <algorithm>

ColumnFitter::ColumnFitter(Gtk::TreeView& view) : view_(view)
{
    view_.signal_style_changed().connect([this](const Glib::RefPtr<Gtk::Style>&) {
        headerWidths_.clear();
    });
}

namespace {

// The header's width with the sort arrow shown, whether or not it is now.
int headerWidth(Gtk::TreeViewColumn& column)
{
    const bool indicator = column.get_sort_indicator();
    column.set_sort_indicator(true);
    GtkRequisition request{};
    gtk_widget_size_request(column.gobj()->button, &request);
    column.set_sort_indicator(indicator);
    return request.width;
}

} // namespace

int ColumnFitter::textWidth(Gtk::CellRendererText& renderer, const std::string& text)
{
    renderer.property_text() = text;
    int width = 0, height = 0;
    gtk_cell_renderer_get_size(GTK_CELL_RENDERER(renderer.gobj()), GTK_WIDGET(view_.gobj()),
                               nullptr, nullptr, nullptr, &width, &height);
    return width;
}

void ColumnFitter::fit(const std::vector<Gtk::CellRendererText*>& renderers,
                       const std::vector<ColumnExtent>& extents, bool bold)
{
    const std::vector<Gtk::TreeViewColumn*> columns = view_.get_columns();
    // Bold text is the wider. Drawing sets each cell's weight from its row,
    // so the renderers are set to bold anew for measuring.
    if (bold)
        for (Gtk::CellRendererText* renderer : renderers)
            renderer->property_weight() = PANGO_WEIGHT_BOLD;
    if (headerWidths_.empty()) {
        // What depends only on the style is measured once: the headers with
        // their sort arrows, the widest digit, the cell padding.
        for (Gtk::TreeViewColumn* column : columns)
            headerWidths_.push_back(headerWidth(*column));
        // Digits may differ in width: every text is measured with its
        // digits replaced by the widest one.
        int widestWidth = 0;
        for (char digit = '0'; digit <= '9'; ++digit) {
            const int width = textWidth(*renderers.front(), std::string(8, digit));
            if (width > widestWidth) {
                widestDigit_ = digit;
                widestWidth = width;
            }
        }
        int focusLineWidth = 0, horizontalSeparator = 0;
        gtk_widget_style_get(GTK_WIDGET(view_.gobj()), "focus-line-width", &focusLineWidth,
                             "horizontal-separator", &horizontalSeparator, nullptr);
        // As the toolkit sizes a cell: the renderer's size, a focus line on
        // either side and the view's column separator.
        cellPadding_ = 2 * focusLineWidth + horizontalSeparator;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        int width = headerWidths_[i];
        if (i < extents.size())
            for (std::string text : extents[i].widestCandidates()) {
                for (char& c : text)
                    if (c >= '0' && c <= '9')
                        c = widestDigit_;
                width = std::max(width, textWidth(*renderers[i], text) + cellPadding_);
            }
        if (columns[i]->get_fixed_width() != width)  // a new width relayouts the view
            columns[i]->set_fixed_width(width);
    }
}
