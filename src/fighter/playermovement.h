#pragma once
// Walks the player's fighter from the on-screen joystick plus the movement axes, relative to
// its facing, under a constant pull down (held small while it stands), and sets the
// locomotion animation booleans.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/net/StreamObserver.h"

namespace brawler {

class Animator;
class CharacterController;
class VirtualJoystick;

class playermovement : public Component, public StreamObserver {
  public:
    static inline Ref<SceneObject> LocalPlayerInstance;

    float speed = 12.0f;
    Ref<CharacterController> karakter;
    float gravity = -9.81f;
    Ref<VirtualJoystick> joystick;
    Ref<Animator> animator;
    float gr = -9.81f;
    Vec3 velocity{0.0f};
    // The fall speed (m/s) a standing fighter starts each frame from.
    static constexpr float kStandingPull = -2.0f;

    void onStart() override;
    void onUpdate() override;
    void onStreamWrite(StateStream&) override {}
    void onStreamRead(StateStream&) override {}

  private:
    void setBool(const char* name, bool v);
    void moveBy(Vec3 delta);
};

}  // namespace brawler
