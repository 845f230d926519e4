#include "fighter/fpscam.h"

#include "common/Names.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"

namespace brawler {

void fpscam::onStart() {
    playerObject = scene().findWithTag(names::kTagOnline);
    if (playerObject) pbody = playerObject;
}

void fpscam::onUpdate() {
    if (!mulai) return;
    const std::string& mode = scene().name();
    if (mode == names::kSceneOnline) {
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
    xrotate = glm::clamp(xrotate - pitch, -90.0f, 90.0f);
    transform().setLocalEulerAngles({xrotate, 0.0f, 0.0f});
    if (pbody) pbody->transform().rotateY(yaw);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(fpscam) {
    t.field("mousesensi", &fpscam::mousesensi);
    t.field("pbody", &fpscam::pbody);
    t.field("xrotate", &fpscam::xrotate);
    t.field("playerObject", &fpscam::playerObject);
}
