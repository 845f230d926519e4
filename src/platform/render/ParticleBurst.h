#pragma once
// A burst of glowing particles from the object's position, drawn as camera-facing billboards:
// hit sparks, the skill's aura, loot glint. Effect templates carry it; a copy bursts as it
// becomes active. With `loop` the particles keep coming (an aura) until the object goes.
// Particles are a pure function of the burst's start time, so nothing is simulated per frame
// and a headless run (which draws nothing) behaves exactly like a windowed one.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

struct Particle {
    Vec3 position;
    float size;
    Vec4 color;
};

class ParticleBurst : public Component {
  public:
    int count = 24;
    Vec4 color{1.0f, 0.85f, 0.35f, 1.0f};
    float speed = 4.0f;           // metres per second at the start (each particle 50..100 % of it)
    float lifetime = 0.6f;        // seconds a particle lives
    float size = 0.15f;           // metres across at birth; shrinks as it fades
    float gravity = 6.0f;         // downward pull in m/s²; negative rises (auras, glints)
    float spread = 1.0f;          // 1: all directions, 0: straight up the object's up axis
    bool loop = false;            // keep emitting, count particles per lifetime
    bool removeWhenDone = false;  // a one-shot effect removes its object after the burst

    void onEnable() override;
    void Play();

    // The live particles at game time `now` from `origin` (appended to out).
    void evaluate(double now, Vec3 origin, Vec3 up, std::vector<Particle>& out) const;
    double startTime() const { return start_; }

  private:
    double start_ = 0.0;
    std::uint32_t seed_ = 1;
    std::uint32_t plays_ = 0;
};

}  // namespace brawler
