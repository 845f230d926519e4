#include "online/TransformSync.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/PlaySite.h"
#include "platform/animation/Animator.h"
#include "platform/core/Register.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/navigation/NavAgent.h"
#include "platform/net/NetworkView.h"
#include "platform/net/StreamCodec.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"

namespace brawler {

namespace {
constexpr std::size_t kMaxFrames = 32;
// A copy that has heard nothing from its owner for this long shows that it waits (greyed): the
// owner streams at least a keyframe every 0.4 s while it is there.
constexpr double kWaitSeconds = 0.5;
constexpr float kWaitingGrey = 0.85f;

// The head byte's flags; its top five bits are the animator's parameter count.
constexpr std::uint8_t kWidePosition = 1;  // floats, not 16-bit millimetres (past 32 m)
constexpr std::uint8_t kTilted = 2;        // the whole rotation, not only a turn about up
constexpr std::uint8_t kFast = 4;          // 16-bit cm/s, not 8-bit dm/s (past 12.7 m/s)
constexpr std::size_t kMaxParameters = 31;
constexpr float kMillimetres = 1000.0f;
constexpr float kNarrowLimit = 32.767f;
constexpr float kSlowLimit = 12.7f;
constexpr float kPi = 3.14159265358979f;

// A float rounded to the nearest whole number a signed type of limit holds (not a number: 0).
long whole(float v, long limit) {
    if (!std::isfinite(v)) v = 0.0f;
    return std::clamp(std::lround(v), -limit, limit);
}

void putI16(net::StreamWriter& out, float v) {
    out.i16(static_cast<std::int16_t>(whole(v, 32767L)));
}

void putI8(net::StreamWriter& out, float v) {
    out.i8(static_cast<std::int8_t>(whole(v, 127L)));
}

// The three smallest components in 10 bits each, after the index of the largest: the largest
// is the one the other three leave (with w's sign made positive).
void putQuat(net::StreamWriter& out, Quat q) {
    const float c[4] = {q.w, q.x, q.y, q.z};
    int big = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(c[i]) > std::fabs(c[big])) big = i;
    const float sign = c[big] < 0.0f ? -1.0f : 1.0f;
    std::uint32_t v = static_cast<std::uint32_t>(big);
    for (int i = 0, shift = 2; i < 4; ++i) {
        if (i == big) continue;
        const float k = std::clamp(c[i] * sign * static_cast<float>(M_SQRT2), -1.0f, 1.0f);
        v |= static_cast<std::uint32_t>(std::lround((k + 1.0f) * 511.5f)) << shift;
        shift += 10;
    }
    out.u32(v);
}

Quat readQuat(net::StreamReader& in) {
    const std::uint32_t v = in.u32();
    const int big = static_cast<int>(v & 3);
    float c[4] = {};
    float sum = 0.0f;
    for (int i = 0, shift = 2; i < 4; ++i) {
        if (i == big) continue;
        const auto k = static_cast<float>((v >> shift) & 1023);
        c[i] = (k / 511.5f - 1.0f) / static_cast<float>(M_SQRT2);
        sum += c[i] * c[i];
        shift += 10;
    }
    c[big] = std::sqrt(std::max(0.0f, 1.0f - sum));
    return glm::normalize(Quat(c[0], c[1], c[2], c[3]));
}

// A turn about the up axis alone (fighters and enemies stand upright) goes as one angle.
bool upright(Quat q) {
    return std::fabs(q.x) < 1e-4f && std::fabs(q.z) < 1e-4f;
}

// A turn about up, from half its angle.
Quat turn(float half) {
    return Quat(std::cos(half), 0.0f, std::sin(half), 0.0f);
}

std::uint8_t headOf(Vec3 p, Quat q, Vec3 v, std::size_t parameters) {
    // Not below the limit: past it, or not a number (floats carry that, and copies drop it).
    const auto far = [](Vec3 x, float limit) {
        return !(std::fabs(x.x) < limit && std::fabs(x.y) < limit && std::fabs(x.z) < limit);
    };
    return static_cast<std::uint8_t>((far(p, kNarrowLimit) ? kWidePosition : 0) |
                                     (upright(q) ? 0 : kTilted) | (far(v, kSlowLimit) ? kFast : 0) |
                                     parameters << 3);
}

}  // namespace

bool TransformSync::copy() const {
    return playSite(*this) == PlaySite::Online && !ownedHere(*this);
}

void TransformSync::onStart() {
    lastPosition_ = transform().position();
    lastHeard_ = world().time();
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

// One bytes value per tick: the owner's time in milliseconds (its low 16 bits), a head byte
// (flags and the animator's parameter count), the position (3 x int16 millimetres, or 3
// floats), the rotation (the angle about up as an int16, or the whole rotation in 4 bytes),
// the velocity (3 x int8 dm/s, or 3 x int16 cm/s) and the parameters' values (a bit each). A
// tick that changes nothing but the clock is marked a repeat, and the room service sends it as
// its keyframes only.
void TransformSync::onStreamWrite(StateStream& s) {
    const Vec3 p = transform().position();
    const Quat q = glm::normalize(transform().rotation());
    const Animator* a = syncAnimator ? getComponent<Animator>() : nullptr;
    const std::vector<std::uint8_t> none;
    const std::vector<std::uint8_t>& anim = a ? a->written.values : none;
    const std::size_t n = std::min(anim.size(), kMaxParameters);
    const std::uint8_t head = headOf(p, q, velocity_, n);
    std::vector<std::uint8_t> bytes;
    net::StreamWriter out(bytes);
    out.u16(static_cast<std::uint16_t>(std::llround(world().time() * 1000.0) & 0xffff));
    out.u8(head);
    for (float v : {p.x, p.y, p.z})
        (head & kWidePosition) ? out.f32(v) : putI16(out, v * kMillimetres);
    if (head & kTilted)
        putQuat(out, q);
    else
        putI16(out, std::atan2(q.y, q.w) / kPi * 32767.0f);  // half the angle
    for (float v : {velocity_.x, velocity_.y, velocity_.z})
        (head & kFast) ? putI16(out, v * 100.0f) : putI8(out, v * 10.0f);
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint8_t bits = 0;
        for (std::size_t b = 0; b < 8 && i + b < n; ++b) bits |= anim[i + b] ? 1 << b : 0;
        out.u8(bits);
    }
    // Everything after the clock, to see whether anything moved; when ticks to send it is the
    // room service's keyframe rule.
    std::vector<std::uint8_t> state(bytes.begin() + 2, bytes.end());
    if (state == lastWritten_) s.markRepeat();
    lastWritten_ = std::move(state);
    s.send(Json::binary(std::move(bytes)));
}

// The owner's clock comes as its low 16 bits: the full time is the one nearest to where the
// owner's clock should stand now.
double TransformSync::ownerTime(std::uint16_t ms) const {
    const double expected = haveOffset_ ? world().time() - offset_ : 0.0;
    const auto ref = static_cast<std::int64_t>(std::llround(expected * 1000.0));
    std::int64_t d = (static_cast<std::int64_t>(ms) - ref) % 65536;
    if (d < 0) d += 65536;
    if (d >= 32768) d -= 65536;
    return static_cast<double>(ref + d) / 1000.0;
}

void TransformSync::onStreamRead(StateStream& s) {
    const Json value = s.receive();
    if (!value.is_binary()) return;  // not ours: ignored
    net::StreamReader in(value.get_binary());
    Frame f;
    f.sent = ownerTime(in.u16());
    const std::uint8_t head = in.u8();
    // One read after the other: the order of a call's arguments is not fixed.
    float v[6];
    for (int i = 0; i < 3; ++i)
        v[i] = (head & kWidePosition) ? in.f32() : static_cast<float>(in.i16()) / kMillimetres;
    f.position = Vec3(v[0], v[1], v[2]);
    f.rotation =
        (head & kTilted) ? readQuat(in) : turn(static_cast<float>(in.i16()) / 32767.0f * kPi);
    for (int i = 3; i < 6; ++i)
        v[i] = (head & kFast) ? static_cast<float>(in.i16()) / 100.0f
                              : static_cast<float>(in.i8()) / 10.0f;
    f.velocity = Vec3(v[3], v[4], v[5]);
    const int n = head >> 3;
    std::vector<std::uint8_t> values;
    for (int i = 0; i < n; i += 8) {
        const int bits = in.u8();
        for (int b = 0; b < 8 && i + b < n; ++b) values.push_back((bits >> b) & 1);
    }
    if (!in.done() || !std::isfinite(f.position.x) || !std::isfinite(f.position.y) ||
        !std::isfinite(f.position.z))
        return;  // short, long or broken: dropped whole
    if (!frames_.empty() && f.sent <= frames_.back().sent) return;
    const double o = world().time() - f.sent;
    // The smallest delay seen is the truest; later ones drift it up only slowly.
    if (!haveOffset_ || o < offset_)
        offset_ = o, haveOffset_ = true;
    else
        offset_ += (o - offset_) * 0.02;
    frames_.push_back(f);
    lastHeard_ = world().time();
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
    const bool waiting = world().time() - lastHeard_ > kWaitSeconds;
    if (waiting != waiting_) {
        waiting_ = waiting;
        MeshRenderer::greyAll(object(), waiting ? kWaitingGrey : 0.0f);
    }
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
