#pragma once
// Small scenes for the physics tests: a floor, balls, boxes and an ear that writes down what
// its object hears.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "support/TestWorld.h"

namespace brawler::test {

class Ear : public Component {
  public:
    std::vector<std::string> heard;  // "trigger:Other" / "collision:Other"
    std::vector<Collision> collisions;
    std::vector<std::string>* shared = nullptr;  // every ear's lines in delivery order

    void onTriggerEnter(Collider& other) override { note("trigger:" + other.object().name()); }
    void onCollisionEnter(Collision& c) override {
        collisions.push_back(c);
        note("collision:" + c.object->name());
    }
    void note(const std::string& s) {
        heard.push_back(s);
        if (shared) shared->push_back(object().name() + " " + s);
    }
};

// Adds a component with its fields set before it wakes (as a data file would have them).
template <class T, class F>
T& add(SceneObject& o, F&& setup) {
    auto c = std::make_unique<T>();
    setup(*c);
    return static_cast<T&>(o.addComponent(std::move(c)));
}

inline SceneObject& object(Scene& s, const std::string& name, Vec3 pos,
                           SceneObject* parent = nullptr) {
    SceneObject& o = s.createObject(name, parent);
    o.transform().setPosition(pos);
    return o;
}

inline SceneObject& box(Scene& s, const std::string& name, Vec3 pos, Vec3 size,
                        bool trigger = false) {
    SceneObject& o = object(s, name, pos);
    add<BoxCollider>(o, [&](BoxCollider& b) {
        b.size = size;
        b.isTrigger = trigger;
    });
    return o;
}

// A 40 x 40 floor whose top is at y = 0.
inline SceneObject& floorBox(Scene& s) {
    return box(s, "Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
}

inline SceneObject& ball(Scene& s, const std::string& name, Vec3 pos, float radius = 0.5f,
                         bool gravity = true) {
    SceneObject& o = object(s, name, pos);
    add<SphereCollider>(o, [&](SphereCollider& c) { c.radius = radius; });
    add<RigidBody>(o, [&](RigidBody& b) { b.useGravity = gravity; });
    return o;
}

inline Ear& ear(SceneObject& o) {
    return o.addComponent<Ear>();
}

}  // namespace brawler::test
