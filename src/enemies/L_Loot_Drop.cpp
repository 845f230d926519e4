/*
 * Draws a number of drops, then draws that many items and throws them from where the object
 * stands.
 */
#include "enemies/L_Loot_Drop.h"

#include "platform/core/Register.h"
#include "platform/core/WeightedListCodec.h"
#include "platform/core/World.h"
#include "platform/physics/RigidBody.h"

namespace brawler {

void L_Loot_Drop::SpawnRandom() {
    data = GachaRate.pick(random()).value_or(0);
    const Vec3 here = transform().position();
    for (int i = 0; i < data; ++i) {
        // Each draw is separate, so an item can come up repeatedly; a draw that yields none still
        // uses up its turn.
        gg = _templatesList.pick(random()).value_or(Ref<SceneObject>());
        if (SceneObject* item = gg.get()) SpawnDrop(*item, Vec2(here.x, here.y));
    }
}

void L_Loot_Drop::SpawnDrop(SceneObject& item, Vec2 pos) {
    SceneObject& copy = scene().instantiate(item, Vec3(pos.x, pos.y, 0.0f), identityQuat());
    // The given pos carries no depth, so the copy is created at z 0 and moved to the full position
    // here.
    copy.transform().setPosition(transform().position());
    Vec3 tilt;
    // Points outside are drawn again: 0.9, 0.9, 0.9 gives 2.43 and is refused, 0.5, 0.5, 0.5 gives
    // 0.75 and stays.
    do {  // a point inside the unit sphere, as degrees
        tilt = {random().range(-1.0f, 1.0f), random().range(-1.0f, 1.0f),
                random().range(-1.0f, 1.0f)};
    } while (glm::dot(tilt, tilt) > 1.0f);
    copy.transform().setEulerAngles(tilt);
    const Vec3 push{random().range(0.0f, 2.0f), random().range(3.0f, 8.0f),
                    random().range(0.0f, 2.0f)};
    if (auto* body = copy.getComponent<RigidBody>()) body->addForce(push, ForceMode::Impulse);
    scene().remove(copy, 20.0);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(L_Loot_Drop) {
    t.field("_templatesList", &L_Loot_Drop::_templatesList);
    // The registered name has a leading underscore that the member lacks; the two are not
    // interchangeable.
    t.field("_GachaRate", &L_Loot_Drop::GachaRate);
    t.field("data", &L_Loot_Drop::data);
    t.field("gg", &L_Loot_Drop::gg);
    t.op("SpawnRandom", &L_Loot_Drop::SpawnRandom);
}
