#pragma once
#include "platform/core/Math.h"

namespace brawler {

class SceneObject;

// Placement of an object relative to its parent. World values are derived on demand and kept
// until this transform or one above it changes (a change marks the subtree below it stale;
// a stale transform's whole subtree is stale already, so marking stops there).
class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    Vec3 localPosition() const { return localPosition_; }
    // Writing the value already there changes nothing, so world values below stay valid (an
    // animation holding a pose writes the same values every frame).
    void setLocalPosition(Vec3 p) {
        if (p == localPosition_) return;
        localPosition_ = p;
        changed();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) {
        q = glm::normalize(q);
        if (q == localRotation_) return;
        localRotation_ = q;
        changed();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        if (s == localScale_) return;
        localScale_ = s;
        changed();
    }
    Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalEulerAngles(Vec3 degrees) {
        localRotation_ = quatFromEuler(degrees);
        changed();
    }

    Vec3 position() const { return world().position; }
    void setPosition(Vec3 world);
    Quat rotation() const { return world().rotation; }
    void setRotation(Quat world);
    Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(Vec3 degrees) { setRotation(quatFromEuler(degrees)); }
    Vec3 lossyScale() const { return world().scale; }

    Vec3 forward() const { return rotation() * kLocalForward; }
    Vec3 right() const { return rotation() * kLocalRight; }
    Vec3 up() const { return rotation() * kWorldUp; }

    // Turns about the object's own up axis; positive degrees turn right.
    void rotateY(float degrees);
    // Points forward at target, with worldUp as up.
    void lookAt(Vec3 target, Vec3 worldUp = kWorldUp);

    Mat4 localMatrix() const;
    Mat4 localToWorld() const { return world().matrix; }
    Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    Vec3 transformPoint(Vec3 local) const { return Vec3(localToWorld() * Vec4(local, 1.0f)); }
    Vec3 inverseTransformPoint(Vec3 world) const {
        return Vec3(worldToLocal() * Vec4(world, 1.0f));
    }
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }

    SceneObject& object() const { return *owner_; }

    // The object moved to another parent: world values below it are stale.
    void parentChanged() { changed(); }

  private:
    struct WorldValues {
        Mat4 matrix{1.0f};
        Vec3 position{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vec3 scale{1.0f};
    };
    const Transform* parentTransform() const;
    const WorldValues& world() const {
        if (!worldValid_) refresh();
        return world_;
    }
    void refresh() const;
    void changed() {
        if (worldValid_) markStale();
    }
    void markStale();

    // What a write touches first, together; the derived values after.
    SceneObject* owner_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};
    mutable bool worldValid_ = false;
    mutable WorldValues world_;
};

}  // namespace brawler
