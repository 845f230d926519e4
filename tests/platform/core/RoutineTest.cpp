/*
 * Drives coroutine routines on a component through a stepped test world and checks on which frame
 * each step ran, or that it never ran. The routines write a name and the current frame number into
 * the component's log, and the tests look the names up there after advancing frames. Ending a
 * routine is checked in two ways: its later marks stay out of the log, and the scheduler has
 * nothing pending.
 */
#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace brawler::test {
namespace {

// Records the frame at which each step of its routines ran.
struct Waiter : Component {
    std::vector<std::pair<std::string, std::uint64_t>> log;
    void mark(const std::string& what) { log.emplace_back(what, world().frameCount()); }
    Routine after(double seconds, std::string name) {
        mark(name + " began");
        co_await wait(seconds);
        mark(name);
    }
    Routine twice() {
        co_await nextFrame();
        mark("one");
        co_await nextFrame();
        mark("two");
    }
    Routine hideSelfThenContinue() {
        co_await nextFrame();
        object().setActive(false);
        mark("after hide");  // the rest of this step still runs
        co_await nextFrame();
        mark("never");
    }
};

class RoutineTest : public ::testing::Test {
  protected:
    Waiter& waiter() {
        SceneObject& o = tw.scene().createObject("W");
        return o.addComponent<Waiter>();
    }
    // Gives the frame of the first entry with that name, so a name used twice reports its earlier
    // run.
    static std::uint64_t frameOf(const Waiter& w, const std::string& what) {
        for (auto& [name, f] : w.log)
            if (name == what) return f;
        // The largest 64-bit value stands for a step that never ran; the tests compare against it.
        return ~0ull;
    }
    TestWorld tw;
};

TEST_F(RoutineTest, WaitsResumeOnTheFirstFrameAtOrPastTheirTime) {
    Waiter& w = waiter();
    tw.frames(1);  // now at frame 1, t = 1/60
    struct Case {
        double seconds;
        std::uint64_t frame;
    };
    // The waits begin at frame 1, so 0.5 s is 30 frames more and ends at frame 31, and 1.0 s ends
    // at frame 61. A wait of 0 still gives up the current frame and resumes on frame 2, the same
    // as a wait of one frame.
    const Case cases[] = {{0.0, 2}, {kDt, 2}, {1.0, 61}, {0.5, 31}};
    for (const Case& c : cases) w.start(w.after(c.seconds, "w" + std::to_string(c.seconds)));
    // A routine runs up to its first co_await inside start(), so the "began" marks carry frame 1
    // although no frame has passed since.
    for (const Case& c : cases)
        EXPECT_EQ(frameOf(w, "w" + std::to_string(c.seconds) + " began"), 1u);
    tw.frames(70);
    for (const Case& c : cases)
        EXPECT_EQ(frameOf(w, "w" + std::to_string(c.seconds)), c.frame) << c.seconds;
}

TEST_F(RoutineTest, RoutinesDueTogetherResumeInTheOrderTheyBeganWaiting) {
    Waiter& w = waiter();
    w.start(w.after(0.5, "b"));
    w.start(w.after(0.5, "a"));
    w.start(w.after(0.2, "c"));
    tw.until(0.6);
    std::vector<std::string> order;
    // The "began" marks are written at once in start order and would hide the order of resuming,
    // so they are left out.
    for (auto& [name, f] : w.log)
        if (name.find("began") == std::string::npos) order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(RoutineTest, NextFrameStepsOneFrameAtATime) {
    Waiter& w = waiter();
    w.start(w.twice());
    tw.frames(3);
    EXPECT_EQ(frameOf(w, "one"), 1u);
    EXPECT_EQ(frameOf(w, "two"), 2u);
}

TEST_F(RoutineTest, DeactivationEndsRoutinesAndReactivationDoesNotReviveThem) {
    Waiter& w = waiter();
    w.start(w.after(0.5, "late"));
    tw.frames(2);
    w.object().setActive(false);
    // Checked before another frame runs: deactivation itself must drop the waiting routine.
    EXPECT_EQ(tw.world.scheduler().pendingCount(), 0u);
    w.object().setActive(true);
    tw.until(1.0);
    EXPECT_EQ(frameOf(w, "late"), ~0ull);
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectFinishesItsStepThenEnds) {
    Waiter& w = waiter();
    w.start(w.hideSelfThenContinue());
    tw.frames(4);
    EXPECT_NE(frameOf(w, "after hide"), ~0ull);
    EXPECT_EQ(frameOf(w, "never"), ~0ull);
    EXPECT_EQ(tw.world.scheduler().pendingCount(), 0u);
}

TEST_F(RoutineTest, RemovalEndsRoutinesWithoutResumingFreedMemory) {
    Waiter& w = waiter();
    // The waits run from 0 to 0.4 s, so the 30 frames below, half a second, pass the due time of
    // all five.
    for (int i = 0; i < 5; ++i) w.start(w.after(0.1 * i, "r"));
    tw.scene().remove(w.object());
    tw.frames(30);  // under AddressSanitizer a resumed frame of a freed component would fail here
    EXPECT_EQ(tw.world.scheduler().pendingCount(), 0u);
}

TEST_F(RoutineTest, RoutinesOnAnInactiveObjectDoNotRun) {
    Waiter& w = waiter();
    w.object().setActive(false);
    w.start(w.after(0.0, "x"));
    // after() writes its "began" mark before it first waits, so an empty log shows that not even
    // the first step ran.
    EXPECT_TRUE(w.log.empty());
}

}  // namespace
}  // namespace brawler::test
