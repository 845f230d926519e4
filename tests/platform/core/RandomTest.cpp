#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/core/Random.h"

namespace brawler {
namespace {

TEST(RandomTest, IntegerDrawsStayBelowTheUpperEndAndRealDrawsReachBothEnds) {
    Random r(7);
    std::set<int> ints;
    // Each starts at the opposite end of the range, so the first draw replaces both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const int v = r.range(2, 5);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 5);
        ints.insert(v);
        const float f = r.range(0.0f, 1.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        lo = std::min(lo, f), hi = std::max(hi, f);
    }
    EXPECT_EQ(ints, (std::set<int>{2, 3, 4}));
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(r.range(3, 3), 3);
}

TEST(RandomTest, TheSameSeedGivesTheSameDraws) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int x = a.range(0, 1000);
        EXPECT_EQ(x, b.range(0, 1000));
        // One difference in 100 draws is enough, since two seeds may well agree on a single draw.
        differs |= x != c.range(0, 1000);
    }
    EXPECT_TRUE(differs);
}

// Neighbouring seeds are different games, not one game a few draws apart: no seed's first draws
// turn up, shifted by up to a few draws, in the stream of a seed near it.
TEST(RandomTest, NeighbouringSeedsGiveStreamsOfTheirOwn) {
    constexpr int kSeeds = 64, kDraws = 24, kShift = 8;
    std::vector<std::vector<std::uint64_t>> streams;
    for (int seed = 0; seed < kSeeds; ++seed) {
        Random r(static_cast<std::uint64_t>(seed));
        auto& s = streams.emplace_back();
        for (int i = 0; i < kDraws + kShift; ++i) s.push_back(r.next());
    }
    for (int a = 0; a < kSeeds; ++a)
        for (int b = 0; b < kSeeds; ++b)
            for (int shift = 0; shift <= kShift; ++shift) {
                if (a == b && shift == 0) continue;
                const auto& x = streams[static_cast<std::size_t>(a)];
                const auto& y = streams[static_cast<std::size_t>(b)];
                EXPECT_NE(x[0], y[static_cast<std::size_t>(shift)])
                    << "seed " << b << " replays seed " << a << " " << shift << " draws late";
            }
}

TEST(RandomTest, NoRepeatDrawNeverRepeatsAndCopesWithASingleChoice) {
    Random r(3);
    int prev = 0;
    for (int i = 0; i < 1000; ++i) {
        // The upper end is exclusive, so the choices are 0 and 1 and the draws must alternate:
        // after 0 comes 1, then 0 again.
        const int v = r.rangeNoRepeat(0, 2, prev);
        ASSERT_NE(v, prev);
        prev = v;
    }
    EXPECT_EQ(r.rangeNoRepeat(0, 1, 0), 0);  // one template: always that one
}

// A pick is one range() over the chosen part of the list, so it keeps the stream of draws of the
// code it replaced; an empty part draws nothing.
TEST(RandomTest, PickDrawsOnceFromThePartOfTheListAndNothingFromAnEmptyPart) {
    const std::vector<int> items{10, 11, 12, 13, 14, 15};
    struct Case {
        std::size_t size, from;
    };
    for (const Case k : {Case{6, 0}, Case{6, 4}, Case{5, 4}, Case{1, 0}}) {
        const std::vector<int> list(items.begin(), items.begin() + static_cast<long>(k.size));
        Random a(9), b(9);
        for (int i = 0; i < 50; ++i) {
            const int* got = a.pick(list, k.from);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(*got, list[static_cast<std::size_t>(
                                b.range(static_cast<int>(k.from), static_cast<int>(k.size)))]);
        }
    }
    const std::vector<int> none;
    const std::vector<int> four{1, 2, 3, 4};
    Random a(9), b(9);
    EXPECT_EQ(a.pick(none), nullptr);
    EXPECT_EQ(a.pick(four, 4), nullptr);
    // Equal next values show that both streams stand at the same place, so the two null picks
    // above used up no draw.
    EXPECT_EQ(a.next(), b.next());  // nothing was drawn
}

}  // namespace
}  // namespace brawler
