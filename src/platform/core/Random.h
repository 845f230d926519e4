#pragma once
// The world's seeded random source. The draws are our own arithmetic on a 64-bit generator,
// not the standard library's distributions, so a seed gives the same numbers on every build.
#include <cstddef>
#include <cstdint>

namespace brawler {

// One step of splitmix64: advances state and returns the next 64 random bits. Random draws
// from it; so does anything that needs its own stream, seeded its own way.
std::uint64_t splitmix64(std::uint64_t& state);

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

    // One element of items[from..] drawn uniformly with a single range(); null, with nothing
    // drawn, when that part of the list is empty.
    template <class Items>
    auto pick(Items& items, std::size_t from = 0) -> decltype(&items[0]) {
        if (items.size() <= from) return nullptr;
        const int k = range(static_cast<int>(from), static_cast<int>(items.size()));
        return &items[static_cast<std::size_t>(k)];
    }

  private:
    std::uint64_t state_ = 0;
};

}  // namespace brawler
