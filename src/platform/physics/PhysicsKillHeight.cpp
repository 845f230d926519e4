// The scene's kill height: simulated bodies that fall below it are removed.
#include <string>

#include "platform/core/FieldCodec.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/data/SceneSections.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace brawler {

namespace {

bool readSection(Scene& scene, const Json& j, std::string& err) {
    if (!j.is_object()) return err = "expected an object of physics settings", false;
    // Unknown fields are refused before the height is applied, so a section rejected here changes
    // nothing.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "killHeight") return err = "unknown field \"" + it.key() + "\"", false;
    // An empty section is valid and leaves the stored height alone.
    if (!j.contains("killHeight")) return true;
    const Json& y = j["killHeight"];
    if (!y.is_number())
        return err = "\"killHeight\": expected a number, got " + describeJsonType(y), false;
    scene.world().service<PhysicsWorld>().setKillHeight(scene, y.get<float>());
    return true;
}

const bool kSectionRegistered = [] {
    registerSceneSection("physics", SceneSection{readSection});
    return true;
}();

}  // namespace

// Replaces whatever was stored before, since one height is kept for the whole world. The first
// root becomes the witness; a scene without roots has none, and is then recognised by its address
// alone.
void PhysicsWorld::setKillHeight(const Scene& scene, float y) {
    auto& k = impl_->killHeight;
    const auto roots = scene.roots();
    k.scene = &scene;
    k.witness = roots.empty() ? nullptr : roots.front();
    k.hasWitness = !roots.empty();
    k.y = y;
}

std::optional<float> PhysicsWorld::killHeight() const {
    const auto& k = impl_->killHeight;
    // No height applies when none was set, when another scene is current, or when the witness
    // object is gone.
    if (!k.scene || k.scene != &impl_->world->scene() || (k.hasWitness && !k.witness))
        return std::nullopt;
    return k.y;
}

namespace physics {

void WorldImpl::removeFallen() {
    const std::optional<float> y = owner->killHeight();
    if (!y) return;
    Scene& scene = world->scene();
    for (const auto& b : bodies) {
        RigidBody* rb = b->ref.get();
        // Only bodies the simulation moves can fall out; kinematic ones stay at any height.
        if (!rb || rb->simulatedKinematic()) continue;
        SceneObject& o = rb->object();
        // The comparison is strict, so a body exactly at the height stays. Objects already waiting
        // for removal are not removed twice.
        if (o.transform().position().y < *y && !o.pendingRemoval()) scene.remove(o);
    }
}

}  // namespace physics
}  // namespace brawler
