#pragma once

#include "app/text/proof_layout.h"

#include <gtkmm/drawingarea.h>

#include <vector>

// The drawing of a plan's proof: a row a node with its bit, sample point,
// the spans of the bit boundaries it saw and its margin, a node that reads
// a bit wrong in the theme's warning colour. It owns what it shows, keeps
// the layout for its width and asks for the height the layout needs.
class ProofView : public Gtk::DrawingArea {
public:
    ProofView();

    void setNodes(std::vector<ProofPictureNode> nodes);
    const ProofLayout& layout() const { return layout_; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_style_changed(const Glib::RefPtr<Gtk::Style>& previous) override;
    bool on_expose_event(GdkEventExpose* event) override;

private:
    void relayout();

    std::vector<ProofPictureNode> nodes_;
    ProofLayout layout_;
    int layoutWidth_ = -1;
};
