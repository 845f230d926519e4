#pragma once
// The world's seeded random source. The draws are our own arithmetic on a 64-bit generator,
// not the standard library's distributions, so a seed gives the same numbers on every build.
#include <cstdint>

namespace brawler {

class Random {
  public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);

    std::uint64_t next();
    // An integer from a up to, but not including, b. Returns a when the range is empty.
    int range(int a, int b);
    // A real number from a to b, both ends possible.
    float range(float a, float b);
    double value01();  // [0, 1]

    // Draws from [a, b) again while the result equals previous. With a single choice it takes
    // that choice instead of looping forever.
    int rangeNoRepeat(int a, int b, int previous);

  private:
    std::uint64_t state_ = 0;
};

}  // namespace brawler
