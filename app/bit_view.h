#pragma once

#include "app/text/bit_layout.h"
#include "calc/can/search.h"

#include <gtkmm/drawingarea.h>

#include <optional>
#include <vector>

// The drawing of one CAN setting's bit (an FD setting's two): its quanta in segments, the sample
// point, the jump and the bus its propagation segment covers, in the
// theme's colours, with the same in words as its tooltip and accessible
// description. It keeps the layout for its width and asks for the height
// the layout needs, so that no line is cut when its pane is resized.
// How the widget's font measures the bit's texts: a line's height and each
// text's width, in pixels.
struct BitTextMetrics {
    double lineHeight;
    TextWidth textWidth;
};
BitTextMetrics bitTextMetrics(Gtk::Widget& widget);

class BitView : public Gtk::DrawingArea {
public:
    struct Setting {
        CanTiming timing;
        double fcpu;
        double nodeDelayNs;
        std::optional<CanTiming> data = std::nullopt;  // an FD setting's data phase: both bits drawn
    };

    BitView();

    // Shows the setting; none leaves the drawing blank at the height it had,
    // so that the pane does not jump.
    void setSetting(const std::optional<Setting>& setting);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_style_changed(const Glib::RefPtr<Gtk::Style>& previous) override;
    bool on_expose_event(GdkEventExpose* event) override;

private:
    // The layout for the setting at the allocated width; the height asked
    // for, the tooltip and the description follow it. Then a redraw.
    void relayout();
    void draw(const BitLayout& layout, const GdkRectangle& area);

    std::optional<Setting> setting_;
    std::vector<BitLayout> layouts_;  // one bit, or an FD setting's two
    int layoutWidth_ = -1;
};
