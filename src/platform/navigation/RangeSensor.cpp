/*
 * Finds the objects near a sensor's own object and keeps them as a list sorted by distance.
 * Enabling joins the sensor to the navigation service, and disabling leaves it and empties the
 * list. Each refresh rebuilds the list from scratch: the service supplies candidates by tag,
 * accepts() filters them, and reachSquared() measures those that remain. Readers get the stored
 * result, with no new search.
 */
#include "platform/navigation/RangeSensor.h"

#include <algorithm>
#include <span>

#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/navigation/NavigationService.h"
#include "platform/physics/Collider.h"

namespace brawler {

namespace {
// Squared distance from centre to the nearest point of the object's enabled colliders, or to
// its position when it has none.
float reachSquared(std::span<const Collider* const> colliders, Vec3 centre, Vec3 position) {
    // Negative means no enabled collider has been measured yet; a squared distance can't be
    // negative, so 0 still counts as a real result.
    float best = -1.0f;
    for (const Collider* c : colliders) {
        if (!c->enabled()) continue;
        const Vec3 d = c->closestPoint(centre) - centre;
        const float d2 = glm::dot(d, d);
        if (best < 0.0f || d2 < best) best = d2;
    }
    if (best >= 0.0f) return best;
    const Vec3 d = position - centre;
    return glm::dot(d, d);
}
}  // namespace

BRAWLER_COMPONENT(RangeSensor) {
    t.field("detectionRadius", &RangeSensor::detectionRadius);
    t.field("tags", &RangeSensor::tags);
    t.field("layerMask", &RangeSensor::layerMask);
    t.op("pulse", &RangeSensor::pulse);
}

void RangeSensor::onEnable() {
    navigation_.join(world(), *this);
}

void RangeSensor::onDisable() {
    navigation_.leave(*this);
    detected_.clear();
}

std::vector<SceneObject*> RangeSensor::detected() const {
    std::vector<SceneObject*> out;
    out.reserve(detected_.size());
    for (const auto& r : detected_)
        if (SceneObject* o = r.get()) out.push_back(o);
    return out;
}

bool RangeSensor::anyDetected() const {
    // A non-empty list isn't enough, since its references may have gone null since the refresh.
    return std::any_of(detected_.begin(), detected_.end(),
                       [](const auto& r) { return static_cast<bool>(r); });
}

void RangeSensor::pulse() {
    refresh(world().service<NavigationService>());
}

bool RangeSensor::accepts(const SceneObject& o) const {
    if (&o == &object() || o.isDescendantOf(&object()) || !o.activeInHierarchy()) return false;
    // A mask of 5 (binary 101) accepts layers 0 and 2. The layer must be below the width of
    // unsigned, or the shift is undefined.
    return (static_cast<unsigned>(layerMask) >> static_cast<unsigned>(o.layer())) & 1u;
}

void RangeSensor::refresh(NavigationService& nav) {
    // Cleared before the check, so pulsing a disabled sensor leaves an empty list.
    detected_.clear();
    if (!isActiveAndEnabled()) return;
    const Vec3 centre = transform().position();
    const float r2 = detectionRadius * detectionRadius;
    struct Hit {
        float d2;
        SceneObject* o;
    };
    // Every sensor refreshes every frame: one list between them.
    static thread_local std::vector<Hit> hits;
    hits.clear();
    auto scan = [&](const std::vector<NavigationService::Candidate>& list) {
        for (const auto& c : list) {
            if (!accepts(*c.object)) continue;
            const float d2 = reachSquared(nav.collidersOf(c), centre, c.position);
            if (d2 <= r2) hits.push_back({d2, c.object});
        }
    };
    // Squaring loses the sign: without this test a radius of -2 would reach as far as 2.
    if (detectionRadius >= 0.0f) {
        if (tags.empty()) scan(nav.candidates(scene(), ""));
        for (const std::string& tag : tags)
            if (!tag.empty()) scan(nav.candidates(scene(), tag));  // "" names no tag
    }
    // Nearest first; equal distances keep scene order. A tag listed twice counts once.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.d2 != b.d2 ? a.d2 < b.d2 : a.o->order() < b.o->order();
    });
    // Relies on the sort: std::unique drops only neighbours, and repeats of one object share both
    // sort keys.
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [](const Hit& a, const Hit& b) { return a.o == b.o; }),
               hits.end());
    detected_.reserve(hits.size());
    for (const Hit& h : hits) detected_.emplace_back(h.o);
}

}  // namespace brawler
