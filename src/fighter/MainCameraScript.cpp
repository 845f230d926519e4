/*
 * Eases the camera towards the player's position plus the offset and turns it to face the player,
 * once a frame in the late update; without a player it stays as it is.
 */
#include "fighter/MainCameraScript.h"

#include "platform/core/Register.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/CharacterController.h"

namespace brawler {

void MainCameraScript::onLateUpdate() {
    if (!player) return;
    const Vec3 target = player->transform().position();
    const Vec3 goal = target + offset;
    // Held between 0 and 1, as a larger share would overshoot the goal. At 0.125 with 8 units to
    // go the camera moves 1.
    const float t = glm::clamp(smoothSpeed, 0.0f, 1.0f);
    const Vec3 old = transform().position();
    transform().setPosition(old + (goal - old) * t);
    transform().lookAt(target);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(MainCameraScript) {
    t.field("moveSpeed", &MainCameraScript::moveSpeed);
    t.field("lookSpeed", &MainCameraScript::lookSpeed);
    t.field("jumpForce", &MainCameraScript::jumpForce);
    t.field("horizontalRotation", &MainCameraScript::horizontalRotation);
    t.field("verticalRotation", &MainCameraScript::verticalRotation);
    t.field("moveDirection", &MainCameraScript::moveDirection);
    t.field("player", &MainCameraScript::player);
    t.field("smoothSpeed", &MainCameraScript::smoothSpeed);
    t.field("offset", &MainCameraScript::offset);
}
