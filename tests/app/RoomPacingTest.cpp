#include <gtest/gtest.h>

#include <chrono>

#include "app/RoomPacing.h"

namespace brawler::test {
namespace {

using Clock = RoomPacing::Clock;
constexpr double kFrame = 1.0 / 60.0;

Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// Runs paced frames on a made-up wall clock that stalls once, `stall` seconds after frame 60,
// and counts the frames after the stall that were already late (run back to back).
int framesRunBackToBack(double stall) {
    RoomPacing pacing;
    Clock::time_point now{};
    pacing.start(0.0, now);
    int late = 0;
    for (int f = 0; f < 60 * 20; ++f) {
        if (f == 60) now += seconds(stall);
        const Clock::time_point due = pacing.due(f * kFrame, now);
        if (due < now) {
            if (f > 60) ++late;
        } else {
            now = due;  // the sleep
        }
        now += seconds(0.001);  // the frame's own work
    }
    return late;
}

TEST(RoomPacingTest, AStallIsCaughtUpButNeverMoreThanHalfASecondBackToBack) {
    struct Case {
        double stall;
        int atLeast, atMost;  // frames run back to back after it
    };
    const Case cases[] = {
        {0.0, 0, 0},    // on time: every frame waits for its moment
        {0.1, 5, 6},    // a short hitch is made up in full
        {2.0, 31, 32},  // a long one only by half a second, not 120 frames in a burst
        {30.0, 31, 32},
    };
    for (const Case& c : cases) {
        const int late = framesRunBackToBack(c.stall);
        EXPECT_GE(late, c.atLeast) << "stall " << c.stall;
        EXPECT_LE(late, c.atMost) << "stall " << c.stall;
    }
}

TEST(RoomPacingTest, FramesOnTimeRunAtTheirGameTimeOnTheWallClock) {
    RoomPacing pacing;
    const Clock::time_point t0{};
    pacing.start(2.0, t0);
    EXPECT_EQ(pacing.due(2.0, t0), t0);
    EXPECT_EQ(pacing.due(3.5, t0 + seconds(0.2)), t0 + seconds(1.5));
    // Behind by less than the catch-up bound: the clock is kept exactly.
    EXPECT_EQ(pacing.due(4.0, t0 + seconds(2.2)), t0 + seconds(2.0));
}

}  // namespace
}  // namespace brawler::test
