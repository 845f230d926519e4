#pragma once
// The two camera components: the fighter's look control and the follow camera.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

class CharacterController;

// Turns the tagged body left and right and tilts this camera up and down from the look axes.
class fpscam : public Component {
  public:
    static inline bool mulai = true;
    static inline Ref<SceneObject> LocalPlayerInstance;

    float mousesensi = 100.0f;
    Ref<SceneObject> pbody;
    float xrotate = 0.0f;
    Ref<SceneObject> playerObject;

    void onStart() override;
    void onUpdate() override;
};

// Follows a target at an offset, covering a share of the remaining distance each frame.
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
