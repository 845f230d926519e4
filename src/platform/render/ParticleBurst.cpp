/*
 * Works out particles from the time alone and stores none between calls. Play notes the start time
 * and picks a seed; evaluate rebuilds each particle from that seed and its index, so repeated
 * calls for the same time agree. unit draws successive random numbers, and coneDirection turns two
 * of them into a direction.
 */
#include "platform/render/ParticleBurst.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/Register.h"
#include "platform/core/Scene.h"

namespace brawler {

namespace {

// Small integer hash (a drawing detail: never the world's random source, which the game owns).
std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float unit(std::uint32_t& state) {
    // mix maps 0 to 0, so the constant is added first to keep the sequence moving.
    state = mix(state + 0x9e3779b9U);
    // Only the top 24 bits are used, as a float holds them exactly; the result is at least 0 and
    // below 1.
    return static_cast<float>(state >> 8) / static_cast<float>(1U << 24);
}

// A direction within a cone about up: spread 1 covers the sphere, 0 is up itself.
Vec3 coneDirection(std::uint32_t& state, float spread, Vec3 up) {
    // spread 0, 0.5 and 1 give cosMax 1, 0 and -1: straight up, a half sphere, the full one. An
    // even spread of z covers the sphere's surface evenly.
    const float cosMax = 1.0f - 2.0f * glm::clamp(spread, 0.0f, 1.0f);
    const float z = glm::mix(1.0f, cosMax, unit(state));
    const float a = unit(state) * 6.2831853f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const Vec3 local{r * std::cos(a), z, r * std::sin(a)};
    const Quat toUp = glm::rotation(Vec3(0, 1, 0), glm::normalize(up));
    return toUp * local;
}

}  // namespace

void ParticleBurst::onEnable() {
    Play();
}

void ParticleBurst::Play() {
    start_ = time();
    ++plays_;
    // plays_ is in the seed, so a replay looks different.
    seed_ = mix(static_cast<std::uint32_t>(creationOrder()) * 7919U + plays_);
    if (removeWhenDone && !loop) scene().remove(object(), std::max(0.0f, lifetime));
}

void ParticleBurst::evaluate(double now, Vec3 origin, Vec3 up, std::vector<Particle>& out) const {
    if (count <= 0 || !(lifetime > 0.0f)) return;
    const double elapsed = now - start_;
    if (elapsed < 0.0 || (!loop && elapsed > lifetime)) return;
    // A mistyped count in a file must not stall the frame.
    const int n = std::min(count, 4096);
    for (int i = 0; i < n; ++i) {
        double age = elapsed;
        std::uint32_t cycle = 0;
        if (loop) {
            // Spread the births over one lifetime so the stream is steady.
            const double born = static_cast<double>(i) / n * lifetime;
            if (elapsed < born) continue;
            const double since = elapsed - born;
            cycle = static_cast<std::uint32_t>(since / lifetime);
            age = since - static_cast<double>(cycle) * lifetime;
        }
        // A new cycle gives the particle a new path. The unit calls from here on must keep their
        // order, or each burst changes its look.
        std::uint32_t state = mix(seed_ ^ mix(static_cast<std::uint32_t>(i) * 2654435761U + cycle));
        const Vec3 dir = coneDirection(state, spread, up);
        const float v = speed * (0.5f + 0.5f * unit(state));
        const float t = static_cast<float>(age);
        const float k = t / lifetime;
        Particle p;
        p.position = origin + dir * v * t + Vec3(0.0f, -0.5f * gravity * t * t, 0.0f);
        p.size = size * (0.6f + 0.4f * unit(state)) * std::sqrt(std::max(0.0f, 1.0f - k));
        p.color = Vec4(Vec3(color), color.a * (1.0f - k * k));
        out.push_back(p);
    }
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(ParticleBurst) {
    t.field("count", &ParticleBurst::count).range(0, 4096);
    t.field("color", &ParticleBurst::color);
    t.field("speed", &ParticleBurst::speed);
    t.field("lifetime", &ParticleBurst::lifetime);
    t.field("size", &ParticleBurst::size);
    t.field("gravity", &ParticleBurst::gravity);
    t.field("spread", &ParticleBurst::spread);
    t.field("loop", &ParticleBurst::loop);
    t.field("removeWhenDone", &ParticleBurst::removeWhenDone);
    t.op("Play", &ParticleBurst::Play);
}
