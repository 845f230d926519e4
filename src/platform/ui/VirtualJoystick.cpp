#include "platform/ui/VirtualJoystick.h"

#include "platform/core/World.h"
#include "platform/ui/UIFields.h"

namespace brawler {

void VirtualJoystick::setDeflection(Vec2 d) {
    const float len = glm::length(d);
    if (len > 1.0f) d /= len;
    if (len < deadZone) d = Vec2(0.0f);
    horizontal = d.x;
    vertical = d.y;
}

void VirtualJoystick::pointerAt(Vec2 p, Vec2 screen) {
    const UIRectF r = screenRect(screen);
    const float reach = glm::max(1.0f, std::min(r.size.x, r.size.y) * handleRange);
    const Vec2 d = (p - r.center()) / reach;
    setDeflection({d.x, -d.y});
}

void LookControl::drag(Vec2 pixels) {
    Input& in = input();
    in.setVirtualAxis(axisX, in.virtualAxis(axisX) + pixels.x * sensitivity);
    in.setVirtualAxis(axisY, in.virtualAxis(axisY) - pixels.y * sensitivity);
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
BRAWLER_COMPONENT(LookControl) {
    registerElementFields(t);
    t.field("axisX", &LookControl::axisX);
    t.field("axisY", &LookControl::axisY);
    t.field("sensitivity", &LookControl::sensitivity);
    t.op("Drag", &LookControl::Drag);
}
