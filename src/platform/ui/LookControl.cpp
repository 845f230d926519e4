/*
 * Draws a faint pad and turns drags on it into changes of two virtual axes.
 */
#include "platform/ui/LookControl.h"

#include "platform/core/World.h"
#include "platform/ui/UIFields.h"
#include "platform/ui/UiPaint.h"

namespace brawler {

void LookControl::paint(UiPaint& p, const UIRectF& r) const {
    const float s = p.scale();
    const float radius = 18.0f * s;
    p.rect(r, withAlpha(color, 0.05f), radius);
    p.ring(r, withAlpha(color, 0.12f), radius, std::max(1.0f, 1.5f * s));
}

void LookControl::drag(Vec2 pixels) {
    Input& in = input();
    // Added to the value already there, so several drags in one frame sum up instead of the last
    // one winning.
    in.setVirtualAxis(axisX, in.virtualAxis(axisX) + pixels.x * sensitivity);
    // Subtracted because pixel y runs down: dragging up 10 pixels at sensitivity 0.2 adds 2.
    in.setVirtualAxis(axisY, in.virtualAxis(axisY) - pixels.y * sensitivity);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(LookControl) {
    registerElementFields(t);
    t.field("axisX", &LookControl::axisX);
    t.field("axisY", &LookControl::axisY);
    t.field("sensitivity", &LookControl::sensitivity);
    t.op("Drag", &LookControl::Drag);
}
