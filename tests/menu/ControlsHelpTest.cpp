// "How to play" lists the controls of the device the player used last.
#include <gtest/gtest.h>

#include "menu/ControlsHelp.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

TEST(ControlsHelp, ShowsTheListOfTheDeviceInUseAndOnlyThatOne) {
    TestWorld tw;
    SceneObject& keys = tw.scene().createObject("KeyboardMouse");
    SceneObject& pad = tw.scene().createObject("Gamepad");
    SceneObject& touch = tw.scene().createObject("Touch");
    auto& help = tw.scene().createObject("Help").addComponent<ControlsHelp>();
    help.keyboardMouse = &keys;
    help.gamepad = &pad;
    help.touch = &touch;
    // The flags carry the same names as the scene objects above, so c.keys is the expected state
    // and keys is the object it is compared with.
    struct Case {
        InputDevice device;
        bool keys, pad, touch;
    };
    // Keyboard and mouse comes twice, so the last row proves that the lists also switch back after
    // another device was used.
    const Case cases[] = {{InputDevice::KeyboardMouse, true, false, false},
                          {InputDevice::Gamepad, false, true, false},
                          {InputDevice::Touch, false, false, true},
                          {InputDevice::KeyboardMouse, true, false, false}};
    // This frame runs before any device is set, which makes it the check of the starting state.
    tw.frames(1);
    EXPECT_TRUE(keys.activeSelf());  // nothing used yet: keyboard and mouse
    EXPECT_FALSE(pad.activeSelf());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.device));
        tw.world.input().setLastDevice(c.device);
        // A device change is expected to show after one frame, not at the call itself.
        tw.frames(1);
        EXPECT_EQ(keys.activeSelf(), c.keys);
        EXPECT_EQ(pad.activeSelf(), c.pad);
        EXPECT_EQ(touch.activeSelf(), c.touch);
    }
}

}  // namespace
}  // namespace brawler::test
