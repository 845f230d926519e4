/*
 * Moves two kinds of camera. fpscam looks up the tagged body by scene name each frame, then splits
 * the look input: pitch is kept in xrotate and tilts the camera itself, yaw turns the body.
 * MainCameraScript works in the late update, easing towards its target plus offset and then facing
 * it.
 */
#include "fighter/Cameras.h"

#include "common/Names.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/physics/CharacterController.h"

namespace brawler {

void fpscam::onStart() {
    playerObject = scene().findWithTag(names::kTagOnline);
    if (playerObject) pbody = playerObject;
}

void fpscam::onUpdate() {
    // The flag is static, so clearing it stops the look control of every fpscam at once.
    if (!mulai) return;
    const std::string& mode = scene().name();
    if (mode == names::kSceneOnline) {
        // A failed search here keeps the earlier pbody and the look goes on; in the arena branch
        // it ends the update.
        playerObject = scene().findWithTag(names::kTagOnline);
        if (playerObject) pbody = playerObject;
    } else if (mode == names::kSceneArena) {
        playerObject = scene().findWithTag(names::kTagPlayer);
        if (!playerObject) return;
        pbody = playerObject;
    } else {
        return;
    }
    const float dt = static_cast<float>(deltaTime());
    const float yaw = input().axis(names::kAxisLookX) * mousesensi * dt;
    const float pitch = input().axis(names::kAxisLookY) * mousesensi * dt;
    // The angle is accumulated and clamped here so that the view can't tip over backwards: 85 with
    // a pitch of -10 gives 95, held at 90.
    xrotate = glm::clamp(xrotate - pitch, -90.0f, 90.0f);
    transform().setLocalEulerAngles({xrotate, 0.0f, 0.0f});
    if (pbody) pbody->transform().rotateY(yaw);
}

void MainCameraScript::onLateUpdate() {
    if (!player) return;
    const Vec3 target = player->transform().position();
    const Vec3 goal = target + offset;
    const float t = glm::clamp(smoothSpeed, 0.0f, 1.0f);
    const Vec3 old = transform().position();
    transform().setPosition(old + (goal - old) * t);
    transform().lookAt(target);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(fpscam) {
    t.field("mousesensi", &fpscam::mousesensi);
    t.field("pbody", &fpscam::pbody);
    t.field("xrotate", &fpscam::xrotate);
    t.field("playerObject", &fpscam::playerObject);
}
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
