/*
 * Compares the input service's last device with each list's own device and sets that list's active
 * state to match, both from onUpdate and through the registered Refresh op.
 */
#include "menu/ControlsHelp.h"

#include "platform/core/Input.h"
#include "platform/core/Register.h"
#include "platform/core/SceneObject.h"

namespace brawler {

void ControlsHelp::Refresh() {
    const InputDevice d = input().lastDevice();
    const auto show = [](const Ref<SceneObject>& list, bool on) {
        // An unset list is skipped, and setActive runs only when the state differs, so frames
        // without a device change switch nothing.
        if (SceneObject* o = list.get(); o && o->activeSelf() != on) o->setActive(on);
    };
    show(keyboardMouse, d == InputDevice::KeyboardMouse);
    show(gamepad, d == InputDevice::Gamepad);
    show(touch, d == InputDevice::Touch);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(ControlsHelp) {
    t.field("keyboardMouse", &ControlsHelp::keyboardMouse);
    t.field("gamepad", &ControlsHelp::gamepad);
    t.field("touch", &ControlsHelp::touch);
    t.op("Refresh", &ControlsHelp::Refresh);
}
