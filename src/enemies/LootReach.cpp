#include "enemies/LootReach.h"

#include "common/Names.h"
#include "platform/core/Register.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/navigation/NavigationService.h"
#include "platform/physics/RigidBody.h"

namespace brawler {

namespace {
// Set down this far above the spot, it drops onto it and lies there.
constexpr float kSetDownHeight = 0.3f;
// An item that has not moved since it was last looked at is not looked at again.
constexpr float kMovedEnough = 0.05f;
}  // namespace

bool LootReach::withinReach(Vec3 item, Vec3 spot, float reach, float above) {
    const float across = glm::length(Vec2(item.x - spot.x, item.z - spot.z));
    const float up = item.y - spot.y;
    return across <= reach && up >= -reach && up <= above;
}

Routine LootReach::Watch() {
    for (;;) {
        co_await wait(checkEvery);
        look();
    }
}

void LootReach::look() {
    if (const RigidBody* body = getComponent<RigidBody>();
        body && glm::length(body->velocity()) > restSpeed)
        return;  // still flying or rolling
    const Vec3 here = transform().position();
    if (looked_ && glm::length(here - lookedAt_) < kMovedEnough) return;
    const SceneObject* fighter = scene().findWithTag(names::kTagPlayer);
    if (!fighter) return;  // untagged while it falls: look again later
    Vec3 spot;
    if (!world().service<NavigationService>().closestReachable(fighter->transform().position(),
                                                               here, spot))
        return;
    looked_ = true;
    lookedAt_ = here;
    if (withinReach(here, spot, reach, above)) return;
    transform().setPosition(spot + Vec3(0.0f, kSetDownHeight, 0.0f));
    if (auto* body = getComponent<RigidBody>()) {
        body->setVelocity(Vec3(0.0f));
        body->setAngularVelocity(Vec3(0.0f));
    }
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(LootReach) {
    t.field("reach", &LootReach::reach);
    t.field("above", &LootReach::above);
    t.field("restSpeed", &LootReach::restSpeed);
    t.field("checkEvery", &LootReach::checkEvery);
}
