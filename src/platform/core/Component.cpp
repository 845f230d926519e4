/*
 * Switches a component on and off with the matching life-cycle calls, and reaches the world's
 * services through the owning object and its scene. Apart from setEnabled and typeName, the
 * methods here need an attached object.
 */
#include "platform/core/Component.h"

#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace brawler {

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (!object_) return;  // not attached yet: just the flag
    SceneObject& o = *object_;
    if (!o.awake() || !o.activeInHierarchy()) return;
    if (on) {
        // Handles a component that was disabled when its object woke. Each flag is set before its
        // callback, so a nested setEnabled does not repeat the call.
        if (!created_) {
            created_ = true;
            onCreate();
        }
        // enabled_ is tested again because onCreate may have switched the component off.
        if (!enableCalled_ && enabled_) {
            enableCalled_ = true;
            o.scene().queueStart(*this);
            onEnable();
        }
    } else if (enableCalled_) {
        enableCalled_ = false;
        onDisable();
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_->activeInHierarchy();
}

Transform& Component::transform() const {
    return object_->transform();
}
Scene& Component::scene() const {
    return object_->scene();
}
World& Component::world() const {
    return object_->scene().world();
}
Log& Component::log() const {
    return world().log();
}
Random& Component::random() const {
    return world().random();
}
Input& Component::input() const {
    return world().input();
}
double Component::time() const {
    return world().time();
}
double Component::deltaTime() const {
    return world().deltaTime();
}

void Component::start(Routine r) {
    scene().scheduler().start(std::move(r), object_);
}

const std::string& Component::typeName() const {
    // Static, so the returned reference stays valid.
    static const std::string unknown = "?";
    const TypeInfo* t = TypeRegistry::global().of(*this);
    return t ? t->name : unknown;
}

}  // namespace brawler
