#include <gtest/gtest.h>

#include <set>

#include "platform/core/Random.h"

namespace brawler {
namespace {

TEST(RandomTest, IntegerDrawsStayBelowTheUpperEndAndRealDrawsReachBothEnds) {
    Random r(7);
    std::set<int> ints;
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
        differs |= x != c.range(0, 1000);
    }
    EXPECT_TRUE(differs);
}

TEST(RandomTest, NoRepeatDrawNeverRepeatsAndCopesWithASingleChoice) {
    Random r(3);
    int prev = 0;
    for (int i = 0; i < 1000; ++i) {
        const int v = r.rangeNoRepeat(0, 2, prev);
        ASSERT_NE(v, prev);
        prev = v;
    }
    EXPECT_EQ(r.rangeNoRepeat(0, 1, 0), 0);  // one template: always that one
}

}  // namespace
}  // namespace brawler
