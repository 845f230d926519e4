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

void TransformSync::onStreamWrite(StateStream& s) {
    const Vec3 p = transform().position();
    const Quat q = transform().rotation();
    s.send(Json::array({world().time(), p.x, p.y, p.z, q.w, q.x, q.y, q.z, velocity_.x,
                        velocity_.y, velocity_.z}));
    Json anim = Json::array();
    if (Animator* a = syncAnimator ? getComponent<Animator>() : nullptr)
        for (std::uint8_t v : a->written.values) anim.push_back(v);
    s.send(anim);
}

void TransformSync::onStreamRead(StateStream& s) {
    const Json t = s.receive();
    const Json anim = s.receive();
    if (!t.is_array() || t.size() != 11 || !t[0].is_number()) return;  // not ours: ignored
    Frame f;
    f.sent = t[0].get<double>();
    f.position = Vec3(num(t[1]), num(t[2]), num(t[3]));
    f.rotation = glm::normalize(Quat(num(t[4]), num(t[5]), num(t[6]), num(t[7])));
    if (!std::isfinite(f.rotation.w)) f.rotation = identityQuat();
    f.velocity = Vec3(num(t[8]), num(t[9]), num(t[10]));
    if (!frames_.empty() && f.sent <= frames_.back().sent) return;
    const double o = world().time() - f.sent;
    // The smallest delay seen is the truest; later ones drift it up only slowly.
    if (!haveOffset_ || o < offset_)
        offset_ = o, haveOffset_ = true;
    else
        offset_ += (o - offset_) * 0.02;
    frames_.push_back(f);
    while (frames_.size() > kMaxFrames) frames_.pop_front();
    if (anim.is_array() && syncAnimator) {
        std::vector<std::uint8_t> values;
        for (const Json& v : anim) values.push_back(v.is_number_integer() && v.get<int>() != 0);
        applyAnimator(values);
    }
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
