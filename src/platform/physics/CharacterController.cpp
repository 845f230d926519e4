#include "platform/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/physics/ColliderFields.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace brawler {

namespace {

constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
// How far below the feet a surface still counts as ground after a move.
constexpr float kGroundProbe = 0.02f;

}  // namespace

// One move in progress: the capsule's centre and what the sweeps need.
struct CharacterController::Walk {
    PhysicsWorld* physics;
    const CharacterController* self;
    Vec3 pos;
    float radius, height, skin, minGroundNormalY;

    bool cast(Vec3 dir, float distance, ShapeHit& hit) const {
        return physics->capsuleCast(*self, pos, radius, height, dir, distance, hit);
    }
    // How far along dir we may go towards a hit and still be skin away from its surface; with
    // backOff, a negative answer takes us back out to the skin when we are closer.
    float advance(const ShapeHit& hit, Vec3 dir, float distance, bool backOff = false) const {
        const float approach = std::max(-glm::dot(dir, hit.normal), 0.05f);
        return std::clamp(hit.distance - skin / approach, backOff ? -skin : 0.0f, distance);
    }
    float footY() const { return pos.y - height * 0.5f - skin; }
};

float CharacterController::worldRadius() const {
    const Vec3 s = transform().lossyScale();
    return std::max(radius * maxAbs(s.x, s.z), 1e-3f);
}

float CharacterController::worldHeight() const {
    return std::max(height * std::abs(transform().lossyScale().y), 2.0f * worldRadius());
}

ShapeDesc CharacterController::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Capsule;
    d.size = Vec3(radius, height, 0.0f);
    d.axis = 1;
    return d;
}

Vec3 CharacterController::closestPoint(Vec3 world) const {
    const float r = worldRadius();
    const float half = worldHeight() * 0.5f - r;
    const Vec3 c = worldCenter();
    return closestPointOnCapsule(world, c - kUp * half, c + kUp * half, r);
}

unsigned CharacterController::move(Vec3 delta) {
    physics::ColliderEntry* entry = physicsEntry();
    auto* physics = entry ? world().findService<PhysicsWorld>() : nullptr;
    if (!physics || !isActiveAndEnabled()) return CollidedNone;
    if (glm::length(delta) < minMoveDistance) return CollidedNone;
    const float cosLimit = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
    Walk w{physics,         this,          worldCenter(),
           worldRadius(),   worldHeight(), std::max(skinWidth, 1e-3f),
           cosLimit - 1e-4f};
    const Vec3 start = w.pos;
    // Something may have moved into us (or we were put inside it): step out first.
    w.pos += physics->capsuleDepenetration(*this, w.pos, w.radius, w.height);

    unsigned flags = CollidedNone;
    if (delta.y > 0.0f) flags |= moveVertical(w, delta.y);
    const Vec3 side(delta.x, 0.0f, delta.z);
    const float len = glm::length(side);
    if (len > 1e-6f) {
        // Short pieces, so that each can climb at most one step or a stretch of slope.
        const float piece = std::max(stepOffset * 0.9f, 0.05f);
        const int n = std::clamp(static_cast<int>(std::ceil(len / piece)), 1, 64);
        bool canStep = grounded_;
        for (int i = 0; i < n; ++i) {
            const unsigned f =
                moveSide(w, side / static_cast<float>(n), canStep && stepOffset > 0.0f);
            flags |= f;
            canStep = (f & CollidedBelow) != 0;
        }
    }
    if (delta.y < 0.0f) flags |= moveVertical(w, delta.y);

    grounded_ = (flags & CollidedBelow) != 0;
    flags_ = flags;
    transform().setPosition(transform().position() + (w.pos - start));
    entry->moverCenter = worldCenter();
    entry->moverMoved = true;
    return flags;
}

unsigned CharacterController::moveVertical(Walk& w, float dy) {
    ShapeHit hit;
    if (dy > 0.0f) {
        if (!w.cast(kUp, dy + w.skin, hit)) {
            w.pos.y += dy;
            return CollidedNone;
        }
        w.pos.y += w.advance(hit, kUp, dy);
        return CollidedAbove;
    }
    unsigned flags = CollidedNone;
    Vec3 remaining(0.0f, dy, 0.0f);
    for (int i = 0; i < 4; ++i) {
        const float dist = glm::length(remaining);
        if (dist < 1e-6f) break;
        const Vec3 dir = remaining / dist;
        if (!w.cast(dir, dist + w.skin + kGroundProbe, hit)) {
            w.pos += remaining;
            break;
        }
        // Standing closer to the ground than the skin (after stepping out of it) lifts us back.
        const float d = w.advance(hit, dir, dist, i == 0);
        w.pos += dir * d;
        if (hit.normal.y >= w.minGroundNormalY) {
            flags |= CollidedBelow;
            break;
        }
        // Too steep to stand on: slide down along it.
        flags |= CollidedSides;
        Vec3 left = dir * (dist - d);
        left -= hit.normal * glm::dot(left, hit.normal);
        if (left.y > -1e-6f) break;
        remaining = left;
    }
    return flags;
}

unsigned CharacterController::moveSide(Walk& w, Vec3 step, bool allowStep) {
    const Vec3 before = w.pos;
    const float footY = w.footY();
    ShapeHit hit;
    float raised = 0.0f;
    if (allowStep) {
        raised = stepOffset;
        if (w.cast(kUp, stepOffset + w.skin, hit)) raised = w.advance(hit, kUp, stepOffset);
        w.pos.y += raised;
    }
    unsigned flags = CollidedNone;
    Vec3 remaining = step;
    Vec3 firstNormal(0.0f);
    for (int i = 0; i < 4; ++i) {
        const float dist = glm::length(remaining);
        if (dist < 1e-6f) break;
        const Vec3 dir = remaining / dist;
        if (!w.cast(dir, dist + w.skin, hit)) {
            w.pos += remaining;
            break;
        }
        const float d = w.advance(hit, dir, dist);
        w.pos += dir * d;
        // Walls are slid along horizontally; climbing is the step's business.
        Vec3 n(hit.normal.x, 0.0f, hit.normal.z);
        const float nl = glm::length(n);
        if (nl < 1e-4f) break;
        n /= nl;
        flags |= CollidedSides;
        Vec3 left = dir * (dist - d);
        left -= n * glm::dot(left, n);
        if (i > 0 && glm::dot(left, firstNormal) < 0.0f) break;  // wedged in a corner
        if (i == 0) firstNormal = n;
        remaining = left;
    }
    // Back down by what the step raised us, and see what we stand on.
    if (!w.cast(-kUp, raised + w.skin + kGroundProbe, hit)) {
        w.pos.y -= raised;
        return flags;
    }
    w.pos.y -= w.advance(hit, -kUp, raised);
    const bool walkable = hit.normal.y >= w.minGroundNormalY;
    if (raised > 0.0f && w.pos.y > before.y + 1e-4f &&
        (!walkable || hit.point.y - footY > stepOffset + 1e-4f)) {
        // Up onto something too steep or too high: that was no step; go along the ground.
        w.pos = before;
        return moveSide(w, step, false);
    }
    if (walkable) flags |= CollidedBelow;
    return flags;
}

bool CharacterController::simpleMove(Vec3 speed) {
    auto* physics = world().findService<PhysicsWorld>();
    const float g = physics ? physics->gravity().y : -9.81f;
    const float dt = static_cast<float>(deltaTime());
    if (grounded_) fallSpeed_ = 0.0f;
    fallSpeed_ += g * dt;
    move(Vec3(speed.x * dt, fallSpeed_ * dt, speed.z * dt));
    return grounded_;
}

BRAWLER_COMPONENT(CharacterController) {
    t.field("center", &Collider::center);
    t.field("radius", &CharacterController::radius);
    t.field("height", &CharacterController::height);
    t.field("stepOffset", &CharacterController::stepOffset);
    t.field("slopeLimit", &CharacterController::slopeLimit);
    t.field("skinWidth", &CharacterController::skinWidth);
    t.field("minMoveDistance", &CharacterController::minMoveDistance);
}

}  // namespace brawler
