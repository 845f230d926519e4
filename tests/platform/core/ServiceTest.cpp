#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace brawler::test {
namespace {

struct Late : Service {
    int order() const override { return 50; }
    void physics(double) override { ++steps; }
    int steps = 0;
};

// Creates another service from inside its own phase, as a trigger handler that copies the
// scene's first animated template does.
struct Early : Service {
    explicit Early(World& w) : world(w) {}
    int order() const override { return 10; }
    void physics(double) override { world.service<Late>(); }
    World& world;
};

TEST(ServiceTest, AServiceMadeDuringAPhaseJoinsFromTheNextPhase) {
    TestWorld tw;
    tw.world.service<Early>();
    for (int i = 0; i < 5; ++i) tw.world.service<Early>();  // still one of each
    tw.frames(1);
    ASSERT_NE(tw.world.findService<Late>(), nullptr);
    EXPECT_EQ(tw.world.findService<Late>()->steps, 0);
    tw.frames(2);
    EXPECT_EQ(tw.world.findService<Late>()->steps, 2);
}

}  // namespace
}  // namespace brawler::test
