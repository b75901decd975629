#include "bit_view.h"

#include "calc/core/text_format.h"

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

BitTextMetrics bitTextMetrics(Gtk::Widget& widget)
{
    Glib::RefPtr<Pango::Layout> text = widget.create_pango_layout("Ag");
    int width = 0, lineHeight = 0;
    text->get_pixel_size(width, lineHeight);
    return {double(lineHeight), [text](const std::string& shown) {
                text->set_text(shown);
                int w = 0, h = 0;
                text->get_pixel_size(w, h);
                return double(w);
            }};
}

BitView::BitView()
{
    get_accessible()->set_name(translated("Bit der gewählten CAN-Einstellung"));
}

void BitView::setSetting(const std::optional<Setting>& setting)
{
    setting_ = setting;
    relayout();
}

void BitView::on_size_allocate(Gtk::Allocation& allocation)
{
    Gtk::DrawingArea::on_size_allocate(allocation);
    if (allocation.get_width() != layoutWidth_)
        relayout();
}

void BitView::on_style_changed(const Glib::RefPtr<Gtk::Style>& previous)
{
    Gtk::DrawingArea::on_style_changed(previous);
    relayout();  // another font, other text extents
}

void BitView::relayout()
{
    layoutWidth_ = get_allocation().get_width();

    layouts_.clear();
    if (setting_) {
        const BitTextMetrics metrics = bitTextMetrics(*this);
        // One pixel in from the right, so that the last cell's edge shows.
        const double drawingWidth = std::max(1, layoutWidth_ - 1);
        if (setting_->data)
            layouts_ = layoutFdBits(setting_->timing, *setting_->data, setting_->fcpu, setting_->nodeDelayNs,
                                    drawingWidth, metrics.lineHeight, metrics.textWidth);
        else
            layouts_.push_back(layoutBit(setting_->timing, setting_->fcpu, setting_->nodeDelayNs, drawingWidth,
                                         metrics.lineHeight, metrics.textWidth));
    }
    std::string words;
    for (const BitLayout& layout : layouts_)
        words += (words.empty() ? "" : "\n") + layout.description;
    if (get_tooltip_text() != words)
        set_tooltip_text(words);
    get_accessible()->set_description(words);
    int requestedWidth = 0, requestedHeight = 0;
    get_size_request(requestedWidth, requestedHeight);
    if (!layouts_.empty() && requestedHeight != static_cast<int>(layouts_.back().height + 0.5))
        set_size_request(-1, static_cast<int>(layouts_.back().height + 0.5));
    queue_draw();
}

bool BitView::on_expose_event(GdkEventExpose* event)
{
    // Nothing to show: blank.
    for (const BitLayout& layout : layouts_)
        draw(layout, event->area);
    return true;
}

void BitView::draw(const BitLayout& layout, const GdkRectangle& area)
{
    const Cairo::RefPtr<Cairo::Context> cr = get_window()->create_cairo_context();
    cr->rectangle(area.x, area.y, area.width, area.height);
    cr->clip();
    const Glib::RefPtr<Gtk::Style> style = get_style();
    const Gdk::Color ink = style->get_fg(Gtk::STATE_NORMAL);
    // Each segment's cells in a colour of the theme's, told apart.
    const Gdk::Color segmentColours[] = {style->get_dark(Gtk::STATE_NORMAL),
                                         style->get_bg(Gtk::STATE_SELECTED),
                                         style->get_base(Gtk::STATE_NORMAL),
                                         style->get_mid(Gtk::STATE_NORMAL)};
    Glib::RefPtr<Pango::Layout> text = create_pango_layout("");
    const auto write = [&](const BitText& shown) {
        Gdk::Cairo::set_source_color(cr, ink);
        text->set_text(shown.text);
        cr->move_to(shown.x, shown.y);
        text->show_in_cairo_context(cr);
    };
    cr->set_line_width(1);
    for (std::size_t s = 0; s < layout.segments.size(); ++s) {
        const BitSegment& segment = layout.segments[s];
        fill(cr, segmentColours[s], segment.x, layout.cellsTop, segment.width, layout.cellHeight);
        write(segment.label);
    }
    // The quanta's edges, and the bit's.
    Gdk::Cairo::set_source_color(cr, ink);
    for (int q = 0; q <= layout.quanta; ++q) {
        const double x = q * layout.cellWidth + 0.5;
        cr->move_to(x, layout.cellsTop);
        cr->line_to(x, layout.cellsTop + layout.cellHeight);
    }
    cr->rectangle(0.5, layout.cellsTop + 0.5, layout.quanta * layout.cellWidth, layout.cellHeight - 1);
    cr->stroke();
    // The jump: phase 1 lengthened past the sample point, phase 2 shortened.
    fill(cr, style->get_bg(Gtk::STATE_SELECTED), layout.lengthenFrom, layout.lengthenTop,
         layout.lengthenTo - layout.lengthenFrom, layout.jumpHeight);
    fill(cr, style->get_dark(Gtk::STATE_NORMAL), layout.shortenFrom, layout.shortenTop,
         layout.shortenTo - layout.shortenFrom, layout.jumpHeight);
    // The sample point: a line through the cells and the jump.
    Gdk::Cairo::set_source_color(cr, ink);
    cr->set_line_width(2);
    cr->move_to(layout.samplePointX, layout.cellsTop - 3);
    cr->line_to(layout.samplePointX, layout.shortenTop + layout.jumpHeight + 1);
    cr->stroke();
    write(layout.samplePoint);
    write(layout.propagation);
    if (!layout.title.text.empty())
        write(layout.title);
}
