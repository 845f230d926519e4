#pragma once
// The follow camera: follows a target at an offset, covering a share of the remaining distance
// each frame.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

class CharacterController;

class MainCameraScript : public Component {
  public:
    float moveSpeed = 5.0f;
    float lookSpeed = 5.0f;
    float jumpForce = 10.0f;
    float horizontalRotation = 0.0f;
    float verticalRotation = 0.0f;
    Ref<CharacterController> controller;
    Vec3 moveDirection{0.0f};
    Ref<SceneObject> player;
    float smoothSpeed = 0.125f;
    Vec3 offset{0.0f};

    void onLateUpdate() override;
};

}  // namespace brawler
