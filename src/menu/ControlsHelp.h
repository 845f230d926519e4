#pragma once
// The "How to play" popup's list of controls, for the device in use: of its three lists (scene
// objects with the texts), the one for the device the player touched last shows and the other
// two are switched off, every frame, so picking up a gamepad turns the page.
#include "platform/core/Component.h"

namespace brawler {

class ControlsHelp : public Component {
  public:
    Ref<SceneObject> keyboardMouse;
    Ref<SceneObject> gamepad;
    Ref<SceneObject> touch;

    void onUpdate() override { Refresh(); }
    void Refresh();
};

}  // namespace brawler
