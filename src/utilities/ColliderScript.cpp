#include "utilities/ColliderScript.h"

#include <cmath>
#include <memory>

#include "platform/core/Register.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"

namespace brawler {

namespace {

// The whole-number part of z, truncated toward zero, picks the capsule's axis (0 x, 1 y, 2 z).
// Values past the three axes would overflow the cast, so they go to the nearest axis.
int capsuleAxis(float z) {
    if (std::isnan(z)) return 1;
    const float whole = std::trunc(z);
    if (whole <= 0.0f) return 0;
    if (whole >= 2.0f) return 2;
    return static_cast<int>(whole);
}

// The collider of the authored shape and size; null for a type that is none of the three.
std::unique_ptr<Collider> makeCollider(ColliderType type, Vec3 size) {
    switch (type) {
        case ColliderType::Box: {
            auto c = std::make_unique<BoxCollider>();
            c->size = size;
            return c;
        }
        case ColliderType::Sphere: {
            auto c = std::make_unique<SphereCollider>();
            c->radius = size.x;
            return c;
        }
        case ColliderType::Capsule: {
            auto c = std::make_unique<CapsuleCollider>();
            c->radius = size.x;
            c->height = size.y;
            c->direction = capsuleAxis(size.z);
            return c;
        }
    }
    return nullptr;
}

}  // namespace

void ColliderScript::onCreate() {
    colliderComponent = getComponent<Collider>();
}

void ColliderScript::onStart() {
    // The shape is set before the collider is added, so it enters the physics world as authored.
    // A collider the object already had stays; only this component's reference moves on.
    std::unique_ptr<Collider> added = makeCollider(colliderType, colliderSize);
    if (!added) return;  // not one of the three shapes: nothing is added
    added->center = colliderCenter;
    colliderComponent = static_cast<Collider*>(&object().addComponent(std::move(added)));
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(ColliderScript) {
    t.field("colliderType", &ColliderScript::colliderType);
    t.field("colliderSize", &ColliderScript::colliderSize);
    t.field("colliderCenter", &ColliderScript::colliderCenter);
}
