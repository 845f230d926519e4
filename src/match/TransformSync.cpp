#include "match/TransformSync.h"

#include <algorithm>
#include <cmath>

#include "common/PlaySite.h"
#include "platform/animation/Animator.h"
#include "platform/core/Register.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/navigation/NavAgent.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/RigidBody.h"

namespace brawler {

namespace {
constexpr std::size_t kMaxFrames = 32;
constexpr std::size_t kBitsPerNumber = 24;

float num(const Json& v) {
    return v.is_number() ? v.get<float>() : 0.0f;
}
}  // namespace

bool TransformSync::copy() const {
    return playSite(*this) == PlaySite::Online && !ownedHere(*this);
}

void TransformSync::onStart() {
    lastPosition_ = transform().position();
    if (copy()) quietCopy();
}

// The copy is placed by the stream alone.
void TransformSync::quietCopy() {
    quieted_ = true;
    if (auto* nav = object().getComponentInParent<NavAgent>()) nav->setEnabled(false);
    if (auto* body = object().getComponentInParent<RigidBody>()) body->setKinematic(true);
}

// The owner's velocity, measured from where the object went (bodies, movers and agents alike).
void TransformSync::onLateUpdate() {
    const double now = world().time();
    const Vec3 p = transform().position();
    if (lastTime_ >= 0.0 && now > lastTime_)
        velocity_ = (p - lastPosition_) / static_cast<float>(now - lastTime_);
    lastPosition_ = p;
    lastTime_ = now;
}

// Eleven numbers (the owner's time, position, rotation, velocity), then the animator's
// parameter count and their values packed 24 to a number.
void TransformSync::onStreamWrite(StateStream& s) {
    const Vec3 p = transform().position();
    const Quat q = transform().rotation();
    for (double v :
         {world().time(), double(p.x), double(p.y), double(p.z), double(q.w), double(q.x),
          double(q.y), double(q.z), double(velocity_.x), double(velocity_.y), double(velocity_.z)})
        s.send(v);
    const Animator* a = syncAnimator ? getComponent<Animator>() : nullptr;
    const std::vector<std::uint8_t> none;
    const std::vector<std::uint8_t>& values = a ? a->written.values : none;
    s.send(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); i += kBitsPerNumber) {
        int packed = 0;
        for (std::size_t b = 0; b < kBitsPerNumber && i + b < values.size(); ++b)
            if (values[i + b]) packed |= 1 << b;
        s.send(packed);
    }
}

void TransformSync::onStreamRead(StateStream& s) {
    float v[10];
    Json first = s.receive();
    if (!first.is_number()) return;  // not ours: ignored
    const double sent = first.get<double>();
    for (float& x : v) x = num(s.receive());
    Frame f;
    f.sent = sent;
    f.position = Vec3(v[0], v[1], v[2]);
    f.rotation = Quat(v[3], v[4], v[5], v[6]);
    f.rotation = glm::length(f.rotation) > 1e-4f && std::isfinite(glm::length(f.rotation))
                     ? glm::normalize(f.rotation)
                     : identityQuat();
    f.velocity = Vec3(v[7], v[8], v[9]);
    const Json count = s.receive();
    std::vector<std::uint8_t> values;
    const int n = count.is_number_integer() ? std::clamp(count.get<int>(), 0, 1024) : 0;
    for (int i = 0; i < n; i += static_cast<int>(kBitsPerNumber)) {
        const Json packed = s.receive();
        const int bits = packed.is_number_integer() ? packed.get<int>() : 0;
        for (int b = 0; b < static_cast<int>(kBitsPerNumber) && i + b < n; ++b)
            values.push_back((bits >> b) & 1);
    }
    if (!frames_.empty() && f.sent <= frames_.back().sent) return;
    const double o = world().time() - f.sent;
    // The smallest delay seen is the truest; later ones drift it up only slowly.
    if (!haveOffset_ || o < offset_)
        offset_ = o, haveOffset_ = true;
    else
        offset_ += (o - offset_) * 0.02;
    frames_.push_back(f);
    while (frames_.size() > kMaxFrames) frames_.pop_front();
    if (syncAnimator) applyAnimator(values);
}

// Each parameter the owner changed is written here too; a trigger fires on its rising edge.
void TransformSync::applyAnimator(const std::vector<std::uint8_t>& values) {
    Animator* a = getComponent<Animator>();
    if (!a || !a->parameters.controller) return;
    const auto& defs = a->parameters.controller->parameters;
    if (values.size() != defs.size()) return;
    animApplied_.resize(values.size(), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == animApplied_[i]) continue;
        animApplied_[i] = values[i];
        a->setBool(defs[i].name, values[i] != 0);
    }
}

bool TransformSync::sample(double now, Frame& out) const {
    if (frames_.empty()) return false;
    const double at = now - offset_ - delaySeconds;  // on the owner's clock
    if (at <= frames_.front().sent) return out = frames_.front(), true;
    for (std::size_t i = 1; i < frames_.size(); ++i) {
        const Frame& b = frames_[i];
        if (at > b.sent) continue;
        const Frame& a = frames_[i - 1];
        const float k = static_cast<float>((at - a.sent) / std::max(1e-6, b.sent - a.sent));
        out = b;
        out.position = glm::mix(a.position, b.position, k);
        out.rotation = glm::slerp(a.rotation, b.rotation, k);
        return true;
    }
    out = frames_.back();
    const double ahead = std::min(at - out.sent, static_cast<double>(extrapolateSeconds));
    out.position += out.velocity * static_cast<float>(ahead);
    return true;
}

void TransformSync::onUpdate() {
    if (!copy()) return;
    if (!quieted_) quietCopy();
    Frame f;
    if (!sample(world().time(), f)) return;
    transform().setPosition(f.position);
    transform().setRotation(f.rotation);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(TransformSync) {
    t.field("delaySeconds", &TransformSync::delaySeconds);
    t.field("extrapolateSeconds", &TransformSync::extrapolateSeconds);
    t.field("syncAnimator", &TransformSync::syncAnimator);
}
