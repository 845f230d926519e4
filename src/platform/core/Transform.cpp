/*
 * Derives world placement from local values up the parent chain and caches it. Reads reach
 * refresh(), which pulls the parent's world values first; writes store local values and call
 * changed(), which marks the subtree stale without recomputing it. World setters convert into the
 * parent's space first.
 */
#include "platform/core/Transform.h"

#include "platform/core/SceneObject.h"

namespace brawler {

const Transform* Transform::parentTransform() const {
    SceneObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

Mat4 Transform::localMatrix() const {
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

void Transform::refresh() const {
    const Transform* p = parentTransform();
    if (p) {
        // world() refreshes a stale parent in turn, so a valid transform has valid ancestors;
        // markStale() relies on this to stop early.
        const WorldValues& up = p->world();
        world_.matrix = up.matrix * localMatrix();
        world_.position = Vec3(up.matrix * Vec4(localPosition_, 1.0f));
        world_.rotation = glm::normalize(up.rotation * localRotation_);
        world_.scale = up.scale * localScale_;
    } else {
        world_.matrix = localMatrix();
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    worldValid_ = true;
}

void Transform::markStale() {
    worldValid_ = false;
    // A child that is already stale returns at once from changed(), so its subtree is not walked
    // again.
    for (SceneObject* c : owner_->children()) c->transform().changed();
}

void Transform::setPosition(Vec3 world) {
    const Transform* p = parentTransform();
    setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

void Transform::setRotation(Quat world) {
    const Transform* p = parentTransform();
    localRotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * world : world);
    changed();
}

void Transform::rotateY(float degrees) {
    // Multiplying on the right turns about the object's own up axis, not the world's.
    localRotation_ =
        glm::normalize(localRotation_ * glm::angleAxis(glm::radians(-degrees), kWorldUp));
    changed();
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
    const Vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (glm::length(dir) < 1e-6f) return;
    setRotation(lookRotation(dir, worldUp));
}

}  // namespace brawler
