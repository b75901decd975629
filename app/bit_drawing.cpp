// The drawing of the selected CAN setting's bit under the timing lines:
// its layout comes from layoutBit, its colours from the widget's style.

#include "app/main_window.h"

#include <atkmm/object.h>
#include <gdkmm/general.h>
#include <pangomm/layout.h>

namespace {

void fill(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Color& colour, double x, double y,
          double width, double height)
{
    Gdk::Cairo::set_source_color(cr, colour);
    cr->rectangle(x, y, width, height);
    cr->fill();
}

} // namespace

std::optional<BitLayout> MainWindow::selectedBitLayout()
{
    const CanCandidate* row = canResults.selectedRow();
    if (!row)
        return std::nullopt;
    Glib::RefPtr<Pango::Layout> text = bitDrawing.create_pango_layout("Ag");
    int width = 0, lineHeight = 0;
    text->get_pixel_size(width, lineHeight);
    const auto textWidth = [&](const std::string& shown) {
        text->set_text(shown);
        int w = 0, h = 0;
        text->get_pixel_size(w, h);
        return double(w);
    };
    // One pixel in from the right, so that the last cell's edge shows.
    const double drawingWidth = std::max(1, bitDrawing.get_allocation().get_width() - 1);
    return layoutBit(*row, currentSjw(), oversamplingCheck.get_active(), canTableFcpu,
                     canTableBus.nodeDelayNs, drawingWidth, lineHeight, textWidth);
}

void MainWindow::showBit()
{
    const std::optional<BitLayout> layout = selectedBitLayout();
    const std::string words = layout ? layout->description : "";
    if (bitDrawing.get_tooltip_text() != words)
        bitDrawing.set_tooltip_text(words);
    bitDrawing.get_accessible()->set_description(words);
    // The height the drawing takes; kept while nothing is selected, so
    // that the pane does not jump.
    int width = 0, height = 0;
    bitDrawing.get_size_request(width, height);
    if (layout && height != static_cast<int>(layout->height + 0.5))
        bitDrawing.set_size_request(-1, static_cast<int>(layout->height + 0.5));
    bitDrawing.queue_draw();
}

bool MainWindow::onBitExpose(GdkEventExpose*)
{
    const std::optional<BitLayout> layout = selectedBitLayout();
    if (!layout)
        return true;  // nothing selected: blank
    const Cairo::RefPtr<Cairo::Context> cr = bitDrawing.get_window()->create_cairo_context();
    const Glib::RefPtr<Gtk::Style> style = bitDrawing.get_style();
    const Gdk::Color ink = style->get_fg(Gtk::STATE_NORMAL);
    // Each segment's cells in a colour of the theme's, told apart.
    const Gdk::Color segmentColours[] = {style->get_dark(Gtk::STATE_NORMAL),
                                         style->get_bg(Gtk::STATE_SELECTED),
                                         style->get_base(Gtk::STATE_NORMAL),
                                         style->get_mid(Gtk::STATE_NORMAL)};
    Glib::RefPtr<Pango::Layout> text = bitDrawing.create_pango_layout("");
    const auto write = [&](const BitText& shown) {
        Gdk::Cairo::set_source_color(cr, ink);
        text->set_text(shown.text);
        cr->move_to(shown.x, shown.y);
        text->show_in_cairo_context(cr);
    };
    cr->set_line_width(1);
    for (std::size_t s = 0; s < layout->segments.size(); ++s) {
        const BitSegment& segment = layout->segments[s];
        fill(cr, segmentColours[s], segment.x, layout->cellsTop, segment.width, layout->cellHeight);
        write(segment.label);
    }
    // The quanta's edges, and the bit's.
    Gdk::Cairo::set_source_color(cr, ink);
    for (int q = 0; q <= layout->quanta; ++q) {
        const double x = q * layout->cellWidth + 0.5;
        cr->move_to(x, layout->cellsTop);
        cr->line_to(x, layout->cellsTop + layout->cellHeight);
    }
    cr->rectangle(0.5, layout->cellsTop + 0.5, layout->quanta * layout->cellWidth,
                  layout->cellHeight - 1);
    cr->stroke();
    // The jump: phase 1 lengthened past the sample point, phase 2 shortened.
    fill(cr, style->get_bg(Gtk::STATE_SELECTED), layout->lengthenFrom, layout->lengthenTop,
         layout->lengthenTo - layout->lengthenFrom, layout->jumpHeight);
    fill(cr, style->get_dark(Gtk::STATE_NORMAL), layout->shortenFrom, layout->shortenTop,
         layout->shortenTo - layout->shortenFrom, layout->jumpHeight);
    // The sample point: a line through the cells and the jump.
    Gdk::Cairo::set_source_color(cr, ink);
    cr->set_line_width(2);
    cr->move_to(layout->samplePointX, layout->cellsTop - 3);
    cr->line_to(layout->samplePointX, layout->shortenTop + layout->jumpHeight + 1);
    cr->stroke();
    write(layout->samplePoint);
    write(layout->busLength);
    return true;
}
