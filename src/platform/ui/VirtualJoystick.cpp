/*
 * Turns a pointer position into a stick vector and draws the stick from it. Press and drag both go
 * through pointerAt, which measures from the rectangle's centre and leaves the limits to
 * setDeflection. The paint code reads the stored vector, not the pointer, so the setter operations
 * move the knob as well.
 */
#include "platform/ui/VirtualJoystick.h"

#include "platform/ui/UIFields.h"
#include "platform/ui/UiPaint.h"

namespace brawler {

void VirtualJoystick::setDeflection(Vec2 d) {
    const float len = glm::length(d);
    if (len > 1.0f) d /= len;
    // len is still the length before scaling: (3, 4) has length 5 and becomes (0.6, 0.8). Past the
    // dead zone nothing is rescaled, so with a dead zone of 0.2 an input of 0.25 stays 0.25.
    if (len < deadZone) d = Vec2(0.0f);
    horizontal = d.x;
    vertical = d.y;
}

void VirtualJoystick::pointerAt(Vec2 p, Vec2 screen) {
    const UIRectF r = screenRect(screen);
    // At least one pixel, so an empty rectangle cannot cause a division by zero. A 200 by 160
    // stick with range 0.5 reaches 80 pixels, and a pointer 40 to the right gives 0.5.
    const float reach = glm::max(1.0f, std::min(r.size.x, r.size.y) * handleRange);
    const Vec2 d = (p - r.center()) / reach;
    setDeflection({d.x, -d.y});
}

PointerGrab VirtualJoystick::pointerPressed(PointerPress& p) {
    held = true;
    pointerAt(p.pos, p.screen);
    return PointerGrab::Control;
}

void VirtualJoystick::paint(UiPaint& p, const UIRectF& r) const {
    const float s = p.scale();
    const float d = std::min(r.size.x, r.size.y);
    const UIRectF base{r.center() - Vec2(d * 0.5f), Vec2(d)};
    p.rect(base, withAlpha(color, 0.18f), d * 0.5f);
    p.ring(base, withAlpha(color, 0.55f), d * 0.5f, std::max(1.5f, 3.0f * s));
    const float reach = std::max(1.0f, d * handleRange);
    // Uses the same reach and vertical flip as pointerAt, so the knob follows the pointer until
    // the deflection reaches length 1.
    const Vec2 at = r.center() + Vec2(horizontal, -vertical) * reach;
    const float h = d * 0.42f;
    const UIRectF knob{at - Vec2(h * 0.5f), Vec2(h)};
    p.shadow(moved(knob, {0.0f, 3.0f * s}), {0, 0, 0, 0.3f * color.a}, h * 0.5f, 5.0f * s);
    p.rect(knob, withAlpha(color, held ? 0.95f : 0.8f),
           withAlpha(shade(color, 0.85f), held ? 0.95f : 0.8f), h * 0.5f);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(VirtualJoystick) {
    registerElementFields(t);
    t.field("handleRange", &VirtualJoystick::handleRange);
    t.field("deadZone", &VirtualJoystick::deadZone);
    t.field("horizontal", &VirtualJoystick::horizontal);
    t.field("vertical", &VirtualJoystick::vertical);
    t.op("SetHorizontal", &VirtualJoystick::SetHorizontal);
    t.op("SetVertical", &VirtualJoystick::SetVertical);
    t.op("Release", &VirtualJoystick::Release);
}
