/*
 * Turns joystick and axis input into moves of the character controller and into the run,
 * walk-backward and idle booleans. Each frame it applies the downward pull, then the walking step,
 * then picks the animation, using the fighter's IsNyerang to hold the walking animations back.
 * Only the fighter driven here gets past the first test; onStart gathers the animator and joystick
 * under the same condition.
 */
#include "fighter/playermovement.h"

#include "common/Names.h"
#include "common/PlaySite.h"
#include "fighter/L_P_Controller.h"
#include "platform/animation/Animator.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/CharacterController.h"
#include "platform/ui/VirtualJoystick.h"

namespace brawler {

void playermovement::onStart() {
    if (playSite(*this) == PlaySite::Online && drivenHere(*this)) LocalPlayerInstance = &object();
    if (!drivenHere(*this)) return;
    animator = getComponent<Animator>();
    SceneObject* stick = scene().find(names::kFixedJoystick);
    joystick = stick ? stick->getComponent<VirtualJoystick>() : nullptr;
}

void playermovement::setBool(const char* name, bool v) {
    if (animator) animator->setBool(name, v);
}

void playermovement::moveBy(Vec3 delta) {
    if (karakter) karakter->move(delta);
}

void playermovement::onUpdate() {
    if (!drivenHere(*this)) return;
    const float dt = static_cast<float>(deltaTime());
    const VirtualJoystick* stick = joystick.get();
    // Stick and axes are added, and a missing joystick counts as 0, so the keys work alone.
    const float h = (stick ? stick->Horizontal() : 0.0f) + input().axis(names::kAxisHorizontal);
    const float v = (stick ? stick->Vertical() : 0.0f) + input().axis(names::kAxisVertical);
    const Vec3 move = transform().right() * h + transform().forward() * v;

    // Standing, the fall speed starts again from a small pull that keeps the feet on the
    // floor; left to grow, every fall move would soon be hundreds of metres long.
    if (karakter && karakter->isGrounded() && velocity.y < kStandingPull)
        velocity.y = kStandingPull;
    velocity.y += gr * dt;
    moveBy(velocity * dt);

    // Read afresh each frame, since the fighter may not exist yet; without one the player counts
    // as not attacking.
    const L_P_Controller* fighter = L_P_Controller::instance.get();
    const bool attacking = fighter && fighter->IsNyerang;
    // Input of 0.1 or less is treated as standing, so a stick resting at 0.05 does not start the
    // run.
    if (glm::length(move) > 0.1f) {
        moveBy(move * speed * dt);
        // Pure sideways input has v at 0 and so plays the run; only backward input plays the
        // backward walk. An attack blanks both animations while the step itself goes on.
        if (v >= 0.0f) {
            setBool(names::kRun, !attacking);
            setBool(names::kWalkBackward, false);
            setBool(names::kIdle, false);
        } else {
            setBool(names::kRun, false);
            setBool(names::kWalkBackward, !attacking);
            setBool(names::kIdle, false);
        }
    } else if (attacking) {
        // Idle is held off as well, so standing still does not cut into the attack animation.
        setBool(names::kWalkBackward, false);
        setBool(names::kIdle, false);
    } else {
        moveBy(Vec3(0.0f));
        setBool(names::kIdle, true);
        setBool(names::kRun, false);
        setBool(names::kWalkBackward, false);
    }

    velocity.y += gravity * dt;
    moveBy(velocity * dt);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(playermovement) {
    t.field("speed", &playermovement::speed);
    t.field("karakter", &playermovement::karakter);
    t.field("gravity", &playermovement::gravity);
    t.field("joystick", &playermovement::joystick);
    t.field("animator", &playermovement::animator);
    t.field("gr", &playermovement::gr);
    t.field("velocity", &playermovement::velocity);
}
