#include "platform/core/Random.h"

namespace brawler {

// The seed goes through the mixer before it becomes the state: the generator walks its state in
// fixed steps, so a state of seed times the step would start seed N+1 one draw into seed N's game.
void Random::reseed(std::uint64_t seed) {
    std::uint64_t s = seed ^ 0x632BE59BD9B4E019ull;
    state_ = splitmix64(s);
}

std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t Random::next() {
    // splitmix64: small, fast and good enough for gameplay draws.
    return splitmix64(state_);
}

int Random::range(int a, int b) {
    if (b <= a) return a;
    // Widened first, since b - a can overflow an int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    // Rejection keeps the draw unbiased.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    std::uint64_t r;
    // limit is a multiple of span: for span 10 the top five 64-bit values and the maximum's own
    // remainder group are redrawn.
    do {
        r = next();
    } while (r >= limit);
    return static_cast<int>(a + static_cast<std::int64_t>(r % span));
}

double Random::value01() {
    // 53 bits fit a double exactly, and dividing by the largest such value makes 1.0 reachable.
    return static_cast<double>(next() >> 11) / static_cast<double>((1ull << 53) - 1);
}

float Random::range(float a, float b) {
    return static_cast<float>(a + (static_cast<double>(b) - a) * value01());
}

int Random::rangeNoRepeat(int a, int b, int previous) {
    if (b - a <= 1) return a;
    int r;
    do {
        r = range(a, b);
    } while (r == previous);
    return r;
}

}  // namespace brawler
