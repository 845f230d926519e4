/*
 * Carries an object's pose, velocity and animator booleans from its owner to the copies on other
 * machines. The owner measures velocity in onLateUpdate and packs everything into one base64 text
 * in onStreamWrite. A copy unpacks it in onStreamRead, stores it as a timed frame, and in onUpdate
 * places itself a little in the past, between two stored frames. Writer and reader must agree on
 * the order and width of every value, because the text carries no field names. Frames stay sorted
 * by the owner's clock, which sample relies on.
 */
#include "match/TransformSync.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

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

// Writes numbers low byte first whatever the machine's own order, so 0x01020304 goes out as 04 03
// 02 01 and Unpacker can rebuild it anywhere.
struct Packer {
    std::vector<std::uint8_t> bytes;
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void f32(float v) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        u32(u);
    }
    void i16(float v) {
        // Rounded, then held within ±32767 so a large value cannot wrap to the opposite sign: a
        // speed of 400 m/s, passed in as 40000, is sent as 32767.
        const auto x = static_cast<std::int16_t>(std::clamp(std::lround(v), -32767L, 32767L));
        const auto u = static_cast<std::uint16_t>(x);
        u8(static_cast<std::uint8_t>(u & 0xff)), u8(static_cast<std::uint8_t>(u >> 8));
    }
};

struct Unpacker {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    bool ok = true;
    std::uint8_t u8() {
        // Reading past the end gives 0 and lowers ok for good, so the reader can run through the
        // whole layout and test ok once at the end.
        if (at >= bytes.size()) return ok = false, 0;
        return bytes[at++];
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    float f32() {
        const std::uint32_t u = u32();
        float v = 0.0f;
        std::memcpy(&v, &u, 4);
        return v;
    }
    float i16() {
        // The low byte is read first, as written. The cast to a signed type brings the sign back:
        // FF FF becomes -1.
        const std::uint16_t lo = u8(), hi = u8();
        return static_cast<float>(
            static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8))));
    }
};

constexpr const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters, with '=' filling a short last group: the single byte 0x4D
// gives "TQ==".
std::string base64Encode(const std::vector<std::uint8_t>& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, in.size() - i);
        std::uint32_t v = static_cast<std::uint32_t>(in[i]) << 16;
        if (n > 1) v |= static_cast<std::uint32_t>(in[i + 1]) << 8;
        if (n > 2) v |= in[i + 2];
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += n > 1 ? kB64[(v >> 6) & 63] : '=';
        out += n > 2 ? kB64[v & 63] : '=';
    }
    return out;
}

std::vector<std::uint8_t> base64Decode(const std::string& in) {
    std::vector<std::uint8_t> out;
    std::uint32_t v = 0;
    int bits = 0;
    for (char c : in) {
        // The zero character is ruled out first, because strchr would match it with the end of
        // kB64 and yield a 65th digit.
        const char* p = c ? std::strchr(kB64, c) : nullptr;
        if (!p) break;  // '=' or anything else ends it
        v = (v << 6) | static_cast<std::uint32_t>(p - kB64);
        bits += 6;
        // A byte is taken as soon as eight bits are there. "TQ" brings 12 bits: one byte comes out
        // and the last 4 are dropped.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((v >> bits) & 0xff));
        }
    }
    return out;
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
    // An agent or a simulated body would keep moving the copy between placements. The flag lets
    // onUpdate do this later if the object was not yet a copy in onStart.
    quieted_ = true;
    if (auto* nav = object().getComponentInParent<NavAgent>()) nav->setEnabled(false);
    if (auto* body = object().getComponentInParent<RigidBody>()) body->setKinematic(true);
}

// The owner's velocity, measured from where the object went (bodies, movers and agents alike).
void TransformSync::onLateUpdate() {
    const double now = world().time();
    const Vec3 p = transform().position();
    // Needs an earlier sample and a clock that has moved on, which also rules out dividing by
    // zero; otherwise the last velocity stands.
    if (lastTime_ >= 0.0 && now > lastTime_)
        velocity_ = (p - lastPosition_) / static_cast<float>(now - lastTime_);
    lastPosition_ = p;
    lastTime_ = now;
}

// One text value per tick: the owner's time in milliseconds (4 bytes), position (3 floats),
// rotation (4 x int16), velocity (3 x int16, cm/s), the animator's parameter count (1 byte)
// and their values (a bit each), in base64. A tick that changes nothing is not sent, but the
// state goes out at least once a second so late copies find their place.
void TransformSync::onStreamWrite(StateStream& s) {
    const Vec3 p = transform().position();
    const Quat q = glm::normalize(transform().rotation());
    const Animator* a = syncAnimator ? getComponent<Animator>() : nullptr;
    const std::vector<std::uint8_t> none;
    const std::vector<std::uint8_t>& anim = a ? a->written.values : none;
    Packer out;
    out.u32(static_cast<std::uint32_t>(std::llround(world().time() * 1000.0)));
    for (float v : {p.x, p.y, p.z}) out.f32(v);
    // Normalised components lie within ±1, so the scale uses the full range of 16 bits: 0.7071
    // becomes 23170.
    for (float v : {q.w, q.x, q.y, q.z}) out.i16(v * 32767.0f);
    for (float v : {velocity_.x, velocity_.y, velocity_.z}) out.i16(v * 100.0f);
    // The count has to fit in one byte, so values past the 255th are left out.
    const std::size_t n = std::min<std::size_t>(anim.size(), 255);
    out.u8(static_cast<std::uint8_t>(n));
    // Eight values to a byte, lowest bit first: 10 values take 2 bytes.
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint8_t bits = 0;
        for (std::size_t b = 0; b < 8 && i + b < n; ++b) bits |= anim[i + b] ? 1 << b : 0;
        out.u8(bits);
    }
    // Everything after the clock, to see whether anything moved.
    const std::string state(out.bytes.begin() + 4, out.bytes.end());
    // The comparison is made on the packed bytes, so a turn or a change of speed too small to
    // survive the rounding counts as no change.
    if (state == lastSent_ && world().time() < lastSentTime_ + 1.0) return;
    lastSent_ = state;
    lastSentTime_ = world().time();
    s.send(base64Encode(out.bytes));
}

void TransformSync::onStreamRead(StateStream& s) {
    const Json text = s.receive();
    if (!text.is_string()) return;  // not ours: ignored
    Unpacker in{base64Decode(text.get<std::string>())};
    Frame f;
    f.sent = in.u32() / 1000.0;
    // One read after the other: the order of a call's arguments is not fixed.
    float v[10];
    for (int i = 0; i < 3; ++i) v[i] = in.f32();
    for (int i = 3; i < 10; ++i) v[i] = in.i16();
    f.position = Vec3(v[0], v[1], v[2]);
    // Read in the order w, x, y, z, as written and as the constructor takes them.
    const Quat q(v[3] / 32767.0f, v[4] / 32767.0f, v[5] / 32767.0f, v[6] / 32767.0f);
    // A quaternion close to zero has no direction to normalise, so the copy stands unrotated
    // instead.
    f.rotation = glm::length(q) > 1e-3f ? glm::normalize(q) : identityQuat();
    f.velocity = Vec3(v[7], v[8], v[9]) / 100.0f;
    const int n = in.u8();
    std::vector<std::uint8_t> values;
    for (int i = 0; i < n; i += 8) {
        const int bits = in.u8();
        for (int b = 0; b < 8 && i + b < n; ++b) values.push_back((bits >> b) & 1);
    }
    if (!in.ok || !std::isfinite(f.position.x) || !std::isfinite(f.position.y) ||
        !std::isfinite(f.position.z))
        return;  // short or broken: dropped whole
    // Repeated and late frames are dropped, which keeps the times strictly rising.
    if (!frames_.empty() && f.sent <= frames_.back().sent) return;
    // The difference between the two clocks plus this message's travel time. With 5.10 stored, a
    // reading of 5.20 moves the offset only to 5.102, while one of 5.05 is taken at once.
    const double o = world().time() - f.sent;
    // The smallest delay seen is the truest; later ones drift it up only slowly.
    if (!haveOffset_ || o < offset_)
        offset_ = o, haveOffset_ = true;
    else
        offset_ += (o - offset_) * 0.02;
    frames_.push_back(f);
    while (frames_.size() > kMaxFrames) frames_.pop_front();
    // The animator follows on arrival, whereas the pose is shown delaySeconds later.
    if (syncAnimator) applyAnimator(values);
}

// Each parameter the owner changed is written here too; a trigger fires on its rising edge.
void TransformSync::applyAnimator(const std::vector<std::uint8_t>& values) {
    Animator* a = getComponent<Animator>();
    if (!a || !a->parameters.controller) return;
    const auto& defs = a->parameters.controller->parameters;
    // Values are matched to parameters by position alone, so a different count means they cannot
    // be paired and none is applied.
    if (values.size() != defs.size()) return;
    animApplied_.resize(values.size(), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The state is repeated at least once a second; writing only the changes keeps a repeat
        // from firing a trigger again.
        if (values[i] == animApplied_[i]) continue;
        animApplied_[i] = values[i];
        a->setBool(defs[i].name, values[i] != 0);
    }
}

bool TransformSync::sample(double now, Frame& out) const {
    if (frames_.empty()) return false;
    const double at = now - offset_ - delaySeconds;  // on the owner's clock
    // Earlier than the oldest frame, the copy waits at that frame.
    if (at <= frames_.front().sent) return out = frames_.front(), true;
    for (std::size_t i = 1; i < frames_.size(); ++i) {
        const Frame& b = frames_[i];
        if (at > b.sent) continue;
        const Frame& a = frames_[i - 1];
        // With frames at 10.0 and 10.1, a time of 10.025 gives k = 0.25, a quarter of the way. The
        // lower bound keeps the divisor above zero.
        const float k = static_cast<float>((at - a.sent) / std::max(1e-6, b.sent - a.sent));
        out = b;
        out.position = glm::mix(a.position, b.position, k);
        out.rotation = glm::slerp(a.rotation, b.rotation, k);
        return true;
    }
    out = frames_.back();
    // Past the newest frame the copy glides on at its last velocity, but only for
    // extrapolateSeconds: with a limit of 0.2, 2 m/s adds at most 0.4 m. The rotation is held.
    const double ahead = std::min(at - out.sent, static_cast<double>(extrapolateSeconds));
    out.position += out.velocity * static_cast<float>(ahead);
    return true;
}

void TransformSync::onUpdate() {
    if (!copy()) return;
    if (!quieted_) quietCopy();
    Frame f;
    // Until the first frame arrives, the copy stays where it was.
    if (!sample(world().time(), f)) return;
    transform().setPosition(f.position);
    transform().setRotation(f.rotation);
}

}  // namespace brawler

using namespace brawler;
// Only the three settings are registered; the buffered frames and the clock offset belong to the
// running session.
BRAWLER_COMPONENT(TransformSync) {
    t.field("delaySeconds", &TransformSync::delaySeconds);
    t.field("extrapolateSeconds", &TransformSync::extrapolateSeconds);
    t.field("syncAnimator", &TransformSync::syncAnimator);
}
