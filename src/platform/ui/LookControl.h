#pragma once
#include <string>

#include "platform/ui/UIElement.h"

namespace brawler {

// The look pad: a drag on it feeds the virtual axes "Look X" and "Look Y" for that frame.
class LookControl : public UIElement {
  public:
    std::string axisX = "Look X";
    std::string axisY = "Look Y";
    float sensitivity = 0.2f;  // axis units per pixel dragged in one frame

    // A drag of `pixels` (y down) this frame.
    void drag(Vec2 pixels);
    void Drag(Vec2 pixels) { drag(pixels); }

    void paint(UiPaint& p, const UIRectF& r) const override;
    bool isControl() const override { return true; }
    PointerGrab pointerPressed(PointerPress&) override { return PointerGrab::Look; }
    void pointerDragged(Vec2, Vec2, Vec2 lookDelta) override { drag(lookDelta); }
};

}  // namespace brawler
