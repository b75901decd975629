#include "proof_view.h"

#include "app/bit_view.h"
#include "calc/core/text_format.h"

#include <atkmm/object.h>
#include <gdkmm/general.h>
#include <gtk/gtk.h>
#include <pangomm/layout.h>

ProofView::ProofView()
{
    get_accessible()->set_name(translated("Prüfung des Plans"));
}

void ProofView::setNodes(std::vector<ProofPictureNode> nodes)
{
    nodes_ = std::move(nodes);
    relayout();
}

void ProofView::on_size_allocate(Gtk::Allocation& allocation)
{
    Gtk::DrawingArea::on_size_allocate(allocation);
    if (allocation.get_width() != layoutWidth_)
        relayout();
}

void ProofView::on_style_changed(const Glib::RefPtr<Gtk::Style>& previous)
{
    Gtk::DrawingArea::on_style_changed(previous);
    relayout();
}

void ProofView::relayout()
{
    layoutWidth_ = get_allocation().get_width();
    const BitTextMetrics metrics = bitTextMetrics(*this);
    layout_ = layoutProof(nodes_, std::max(1, layoutWidth_ - 1), metrics.lineHeight, metrics.textWidth);
    int requestedWidth = 0, requestedHeight = 0;
    get_size_request(requestedWidth, requestedHeight);
    if (requestedHeight != static_cast<int>(layout_.height + 0.5))
        set_size_request(-1, static_cast<int>(layout_.height + 0.5));
    queue_draw();
}

bool ProofView::on_expose_event(GdkEventExpose* event)
{
    const Cairo::RefPtr<Cairo::Context> cr = get_window()->create_cairo_context();
    cr->rectangle(event->area.x, event->area.y, event->area.width, event->area.height);
    cr->clip();
    const Glib::RefPtr<Gtk::Style> style = get_style();
    const Gdk::Color ink = style->get_fg(Gtk::STATE_NORMAL);
    // The theme's warning colour where it names one.
    GdkColor themed;
    Gdk::Color warning;
    if (gtk_style_lookup_color(style->gobj(), "warning_color", &themed))
        warning = Gdk::Color(&themed, true);
    else
        warning.set_rgb(0xF500, 0x7900, 0x0000);
    Glib::RefPtr<Pango::Layout> text = create_pango_layout("");
    const auto write = [&](const BitText& shown, const Gdk::Color& colour) {
        Gdk::Cairo::set_source_color(cr, colour);
        text->set_text(shown.text);
        cr->move_to(shown.x, shown.y);
        text->show_in_cairo_context(cr);
    };
    cr->set_line_width(1);
    for (const BitText& item : layout_.legend)
        write(item, ink);
    for (const BitText& label : layout_.axis)
        write(label, ink);
    if (!layout_.axisTicks.empty()) {
        Gdk::Cairo::set_source_color(cr, ink);
        cr->move_to(layout_.axisTicks.front(), layout_.axisY + 0.5);
        cr->line_to(layout_.axisTicks.back(), layout_.axisY + 0.5);
        for (double x : layout_.axisTicks) {
            cr->move_to(x + 0.5, layout_.axisY - 3);
            cr->line_to(x + 0.5, layout_.axisY + 1);
        }
        cr->stroke();
    }
    for (const ProofRowLayout& row : layout_.rows) {
        const Gdk::Color& colour = row.fails ? warning : ink;
        write(row.name, colour);
        Gdk::Cairo::set_source_color(cr, style->get_base(Gtk::STATE_NORMAL));
        cr->rectangle(row.barX, row.barY, row.barWidth, row.barHeight);
        cr->fill();
        // Where the bit's start and end arrived.
        Gdk::Cairo::set_source_color(cr, row.fails ? warning : style->get_bg(Gtk::STATE_SELECTED));
        cr->rectangle(row.startFrom, row.barY, std::max(1.0, row.startTo - row.startFrom), row.barHeight);
        cr->rectangle(row.endFrom, row.barY, std::max(1.0, row.endTo - row.endFrom), row.barHeight);
        cr->fill();
        Gdk::Cairo::set_source_color(cr, colour);
        cr->rectangle(row.barX + 0.5, row.barY + 0.5, row.barWidth - 1, row.barHeight - 1);
        // A quantum's boundary: a tick at the bar's top and bottom.
        for (double x : row.quantumXs) {
            cr->move_to(x + 0.5, row.barY);
            cr->line_to(x + 0.5, row.barY + 3);
            cr->move_to(x + 0.5, row.barY + row.barHeight - 3);
            cr->line_to(x + 0.5, row.barY + row.barHeight);
        }
        cr->stroke();
        cr->set_line_width(2);
        cr->move_to(row.samplePointX, row.barY - 1);
        cr->line_to(row.samplePointX, row.barY + row.barHeight + 1);
        cr->stroke();
        cr->set_line_width(1);
        write(row.margin, colour);
    }
    return true;
}
