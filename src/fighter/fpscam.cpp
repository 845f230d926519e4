/*
 * Splits the look axes between two objects: pitch tilts this object, yaw turns the body held in
 * pbody. Each frame passes the mulai gate, then looks the body up by tag for the current play
 * site, and only then reads input. Online, a search that finds nothing leaves the earlier pbody in
 * use; in the arena it ends the frame.
 */
#include "fighter/fpscam.h"

#include "common/Names.h"
#include "common/PlaySite.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"

namespace brawler {

void fpscam::onStart() {
    playerObject = scene().findWithTag(names::kTagOnline);
    if (playerObject) pbody = playerObject;
}

void fpscam::onUpdate() {
    if (!mulai) return;
    switch (playSite(*this)) {
        case PlaySite::Online:
            // Every member's fighter carries a look camera; only this member's own one turns.
            if (!drivenHere(*this)) return;
            playerObject = scene().findWithTag(names::kTagOnline);
            if (playerObject) pbody = playerObject;
            break;
        case PlaySite::Arena:
            playerObject = scene().findWithTag(names::kTagPlayer);
            if (!playerObject) return;
            pbody = playerObject;
            break;
        case PlaySite::Elsewhere:
            return;
    }
    const float dt = static_cast<float>(deltaTime());
    const float yaw = input().axis(names::kAxisLookX) * mousesensi * dt;
    const float pitch = input().axis(names::kAxisLookY) * mousesensi * dt;
    // The running angle is clamped, not the step, so the view stops at vertical: from 85, a pitch
    // of -10 makes 95, held to 90.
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
