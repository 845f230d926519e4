#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

namespace brawler {

class SceneObject;
class Scene;
class World;
class Transform;
class Log;
class Random;
class Input;
class Collider;
struct Collision;

// Base of every component. Override only the calls you need; the scene calls them in the
// frame order (see World::frame).
class Component : public Handled {
  public:
    Component() = default;
    ~Component() override = default;

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    // The empty defaults tell the scene this type has nothing to do per frame, so it stops
    // calling them (a crowd of parts would otherwise cost a call each per phase).
    virtual void onUpdate() { noUpdate_ = true; }
    virtual void onLateUpdate() { noLateUpdate_ = true; }
    virtual void onTriggerEnter(Collider&) {}
    virtual void onCollisionEnter(Collision&) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    World& world() const;
    Log& log() const;
    Random& random() const;
    Input& input() const;
    double time() const;
    double deltaTime() const;

    // Runs the routine's first steps now; it then belongs to this component's object.
    void start(Routine r);

    template <class T>
    T* getComponent() const;

    // The registered type name ("L_P_Controller"); "?" for an unregistered type.
    const std::string& typeName() const;
    std::uint64_t creationOrder() const { return order_; }

  private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* object_ = nullptr;
    std::uint64_t order_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool queuedForStart_ = false;
    bool noUpdate_ = false;
    bool noLateUpdate_ = false;
};

}  // namespace brawler

#include "platform/core/SceneObject.h"

namespace brawler {
template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}
}  // namespace brawler
