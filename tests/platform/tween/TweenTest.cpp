/*
 * Checks the easing curves on their own, then the service that applies them over time to the
 * scale, height and facing of scene objects. Each service test builds its own TestWorld, starts
 * tweens, steps the world and reads the transform back. Time passes only through frames() and
 * until(), at 60 frames a second, so a 0.5 s tween takes 30 steps. The free functions such as
 * tweenScale feed the same list as the service's own methods, which is why runningCount() sees
 * both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/tween/TweenService.h"
#include "support/TestWorld.h"

namespace brawler {
namespace {

using test::kDt;
using test::TestWorld;

// Result in radians. Rounding can push the dot product of two nearly parallel unit vectors just
// past 1, where acos gives NaN, hence the clamp. Neither vector may have zero length, since
// normalising it would give NaN too.
float angleBetween(Vec3 a, Vec3 b) {
    return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f));
}

TEST(Ease, CurvesHitTheirKnownValues) {
    struct Case {
        Ease curve;
        float t;
        float expected;
    };
    // The middle values follow from the formulas with u = t - 1 = -0.5. Out-back is 1 + 2.70158
    // u^3 + 1.70158 u^2 = 1 - 0.3376975 + 0.425395 = 1.0876975, and out-quad is 1 - u^2 = 0.75.
    const Case cases[] = {
        {Ease::OutBack, 0.0f, 0.0f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::OutBack, 1.0f, 1.0f},
        {Ease::OutQuad, 0.0f, 0.0f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 1.0f, 1.0f},
        {Ease::Linear, 0.25f, 0.25f},
        // Progress outside [0, 1] is clamped, so no curve runs past its ends.
        {Ease::OutBack, -0.5f, 0.0f},
        {Ease::OutBack, 1.5f, 1.0f},
        {Ease::OutQuad, 2.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ease(c.curve, c.t), c.expected, 1e-6f)
            << "curve " << static_cast<int>(c.curve) << " t " << c.t;
    EXPECT_EQ(ease(Ease::OutBack, 1.0f), 1.0f);  // exact, so a tween lands on its value
}

TEST(Ease, OutBackOvershootsAndSettlesWhileOutQuadDoesNot) {
    float backMax = 0.0f, quadMax = 0.0f;
    // Steps of 0.001 are fine enough to catch the peak, which lies near t = 0.58, between the
    // points that the table above checks.
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000.0f;
        backMax = std::max(backMax, ease(Ease::OutBack, t));
        quadMax = std::max(quadMax, ease(Ease::OutQuad, t));
    }
    // Penner's out-back with overshoot 1.70158 peaks about 10 % past the end.
    EXPECT_NEAR(backMax, 1.0998f, 1e-3f);
    EXPECT_LE(quadMax, 1.0f);
}

TEST(TweenService, ScaleReachesItsValueAtTheEndTimeAndNotBefore) {
    TestWorld w;
    SceneObject& obj = w.scene().createObject("Panel");
    obj.transform().setLocalScale(Vec3(1.0f));
    int completions = 0;
    TweenService& tweens = w.world.service<TweenService>();
    // A linear curve keeps the expected values easy to work out, and a different target on each
    // axis shows that the axes are blended separately.
    const TweenId id =
        tweens.scaleTo(obj, Vec3(2.0f, 3.0f, 4.0f), 0.5, Ease::Linear, [&] { ++completions; });
    EXPECT_EQ(obj.transform().localScale(), Vec3(1.0f));  // nothing moves before the first step

    w.frames(15);  // 0.25 s: half way
    // Half of the way from 1 to 2 is 1.5, and from 1 to 4 it is 2.5.
    EXPECT_NEAR(obj.transform().localScale().x, 1.5f, 1e-4f);
    EXPECT_NEAR(obj.transform().localScale().z, 2.5f, 1e-4f);

    w.frames(14);  // one frame short of 0.5 s
    // After 29 of 30 frames x is about 1.97, so a tween that ended one step early would be caught
    // here.
    EXPECT_LT(obj.transform().localScale().x, 2.0f);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(tweens.isRunning(id));

    w.frames(1);
    // Compared exactly: the last step has to land on the target itself, not on a blend that is
    // merely close to it.
    EXPECT_EQ(obj.transform().localScale(), Vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tweens.isRunning(id));

    obj.transform().setLocalScale(Vec3(7.0f));
    w.frames(5);
    EXPECT_EQ(obj.transform().localScale(), Vec3(7.0f));  // an ended tween writes no more
    EXPECT_EQ(completions, 1);
}

TEST(TweenService, OutBackScaleOvershootsItsTarget) {
    TestWorld w;
    SceneObject& obj = w.scene().createObject("Panel");
    obj.transform().setLocalScale(Vec3(0.0f));
    tweenScale(obj, Vec3(1.0f), 0.5, Ease::OutBack);
    float peak = 0.0f;
    // The peak lasts only a few frames, so the scale is sampled after each one. The curve tops out
    // near 1.1, and the looser bound of 1.05 leaves room for the peak falling between two frames.
    for (int i = 0; i < 30; ++i) {
        w.frames(1);
        peak = std::max(peak, obj.transform().localScale().x);
    }
    EXPECT_GT(peak, 1.05f);
    EXPECT_EQ(obj.transform().localScale(), Vec3(1.0f));
}

TEST(TweenService, TweensOnOneObjectRunSideBySide) {
    TestWorld w;
    SceneObject& obj = w.scene().createObject("Enemy");
    obj.transform().setPosition(Vec3(3.0f, 1.0f, -2.0f));
    std::vector<double> ended;
    // Shared by all three tweens, so the size of the list tells how many have ended, whichever
    // they were.
    auto at = [&] { ended.push_back(w.world.time()); };

    tweenHeight(obj, 6.0f, 0.5, Ease::OutQuad, at);
    tweenScale(obj, Vec3(2.0f), 0.5, Ease::OutQuad, at);
    w.frames(6);  // 0.1 s in, a second scale tween takes over the writes but ends nothing
    tweenScale(obj, Vec3(0.0f), 0.5, Ease::Linear, at);
    EXPECT_EQ(w.world.service<TweenService>().runningCount(), 3u);

    w.until(0.5);
    EXPECT_NEAR(obj.transform().position().y, 6.0f, 1e-5f);
    ASSERT_EQ(ended.size(), 2u);  // both 0.5 s tweens ended on their own schedule
    // Had the first scale tween written last, the scale would be its target, 2, at this moment.
    EXPECT_LT(obj.transform().localScale().x, 1.0f);  // the later scale tween wrote last
    // The third tween began at 0.1 s and lasts 0.5 s, so it ends at 0.6 s.
    w.until(0.6);
    EXPECT_EQ(ended.size(), 3u);
    EXPECT_EQ(obj.transform().localScale(), Vec3(0.0f));
    EXPECT_EQ(obj.transform().position(), Vec3(3.0f, 6.0f, -2.0f));
}

// The parent sits at world height 10, so a tween that mistook the target for a local height would
// end at world 16 instead of 6.
TEST(TweenService, HeightWritesOnlyWorldYAndLeavesXZToOthers) {
    TestWorld w;
    SceneObject& parent = w.scene().createObject("Parent");
    parent.transform().setPosition(Vec3(0.0f, 10.0f, 0.0f));
    SceneObject& body = w.scene().createObject("Body", &parent);
    body.transform().setPosition(Vec3(0.0f, 1.0f, 0.0f));
    tweenHeight(body, 6.0f, 0.5);
    for (int i = 0; i < 30; ++i) {
        // Reads the position afresh in each frame, so the height written back is the one the tween
        // has just set. Thirty pushes of 0.1 add up to x = 3, which would be lost if the tween
        // also wrote x.
        Vec3 p = body.transform().position();
        p.x += 0.1f;  // something else (a push) moves it sideways meanwhile
        body.transform().setPosition(p);
        w.frames(1);
    }
    EXPECT_NEAR(body.transform().position().y, 6.0f, 1e-4f);
    EXPECT_NEAR(body.transform().position().x, 3.0f, 1e-4f);
    // World height 6 under a parent at 10 is -4 locally.
    EXPECT_NEAR(body.transform().localPosition().y, -4.0f, 1e-4f);
}

TEST(TweenService, LookAtEndsPointingAtTheTargetWithPitchAndLevelRight) {
    TestWorld w;
    SceneObject& obj = w.scene().createObject("Turner");
    const Vec3 start(1.0f, 0.0f, 2.0f), target(4.0f, 3.0f, -5.0f);
    obj.transform().setPosition(start);
    obj.transform().setEulerAngles(Vec3(0.0f, 135.0f, 0.0f));
    const float startAngle = angleBetween(obj.transform().forward(), target - start);
    // Stops the test if the object already faces the target roughly, since the later checks would
    // then prove little.
    ASSERT_GT(startAngle, 1.0f);
    bool done = false;
    // 0.1 s is six frames, so the two blocks of three below look at the middle and the end of the
    // turn.
    tweenLookAt(obj, target, 0.1, Ease::OutQuad, [&] { done = true; });

    w.frames(3);
    const float midAngle = angleBetween(obj.transform().forward(), target - start);
    EXPECT_LT(midAngle, startAngle);
    EXPECT_GT(midAngle, 0.01f);
    // The end rotation was fixed at the start: moving away now does not re-aim the turn.
    obj.transform().setPosition(Vec3(-20.0f, 0.0f, 0.0f));

    w.frames(3);
    EXPECT_TRUE(done);
    // Measured from the starting position, although the object now stands at x = -20, from where
    // the target lies in quite another direction.
    EXPECT_LT(angleBetween(obj.transform().forward(), target - start), 1e-3f);
    EXPECT_NEAR(obj.transform().right().y, 0.0f, 1e-5f);  // world up stays up: no roll
    EXPECT_GT(obj.transform().up().y, 0.0f);
}

TEST(TweenService, LookAtItsOwnPositionTurnsNothing) {
    TestWorld w;
    SceneObject& obj = w.scene().createObject("Turner");
    obj.transform().setPosition(Vec3(2.0f, 0.0f, 0.0f));
    const Quat q = quatFromEuler(Vec3(10.0f, 70.0f, 0.0f));
    obj.transform().setRotation(q);
    // The direction to the target has zero length here and cannot be normalised, so the tween has
    // to keep the rotation it finds.
    tweenLookAt(obj, Vec3(2.0f, 0.0f, 0.0f), 0.1);
    w.frames(10);
    // q and -q describe the same rotation, so the dot product may be 1 or -1, and the absolute
    // value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(obj.transform().rotation(), q)), 1.0f, 1e-6f);
}

TEST(TweenService, RemovedObjectEndsItsTweenSilently) {
    TestWorld w;
    SceneObject& obj = w.scene().createObject("Doomed");
    SceneObject& other = w.scene().createObject("Other");
    int completions = 0;
    TweenService& tweens = w.world.service<TweenService>();
    const TweenId doomed = tweens.moveYTo(obj, 5.0f, 0.5, Ease::OutQuad, [&] { ++completions; });
    tweens.scaleTo(other, Vec3(3.0f), 0.5);
    // The removal comes at 10 of 30 frames, in mid tween. The 40 frames after it run well past the
    // planned end, so a late callback would show up.
    w.frames(10);
    w.scene().remove(obj);
    w.frames(40);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(tweens.isRunning(doomed));
    EXPECT_EQ(tweens.runningCount(), 0u);
    // The neighbour's tween still reaches its target, so dropping one entry from the list does not
    // disturb the others.
    EXPECT_EQ(other.transform().localScale(), Vec3(3.0f));
    EXPECT_TRUE(w.logLines->lines.empty());
}

TEST(TweenService, DeactivatedObjectKeepsTweening) {
    TestWorld w;
    SceneObject& panel = w.scene().createObject("Panel");
    tweenScale(panel, Vec3(0.0f), 0.5);
    w.frames(5);
    // Inactive from the sixth frame on, yet the scale must still arrive at 0.5 s.
    panel.setActive(false);
    w.until(0.5);
    EXPECT_EQ(panel.transform().localScale(), Vec3(0.0f));
}

TEST(TweenService, SceneUnloadEndsItsTweensWithoutCallbacks) {
    TestWorld w;
    SceneObject& obj = w.scene().createObject("Panel");
    int completions = 0;
    tweenScale(obj, Vec3(2.0f), 0.5, Ease::OutQuad, [&] { ++completions; });
    w.frames(5);
    w.world.setScene(std::make_unique<Scene>(w.world, "next"));
    // Checked before another frame runs: the tweens have to go with the scene, not at the next
    // step.
    EXPECT_EQ(w.world.service<TweenService>().runningCount(), 0u);
    w.frames(40);
    EXPECT_EQ(completions, 0);
}

TEST(TweenService, ZeroTimeEndsAtTheNextStepAndCallbacksCanChain) {
    TestWorld w;
    SceneObject& obj = w.scene().createObject("Panel");
    std::vector<std::uint64_t> endFrames;
    TweenService& tweens = w.world.service<TweenService>();
    // A zero duration must not lead to a division by zero: progress counts as complete at the
    // first step.
    tweens.scaleTo(obj, Vec3(2.0f), 0.0, Ease::OutQuad, [&] {
        endFrames.push_back(w.world.frameCount());
        // Starting tweens from a callback (many, to force the list to grow) is safe; they
        // begin at the next step.
        for (int i = 0; i < 50; ++i) tweens.moveYTo(obj, 1.0f, 2 * kDt);
        tweens.scaleTo(obj, Vec3(5.0f), 2 * kDt, Ease::Linear,
                       [&] { endFrames.push_back(w.world.frameCount()); });
    });
    EXPECT_EQ(obj.transform().localScale(), Vec3(1.0f));  // not inside the starting call
    w.frames(1);
    EXPECT_EQ(obj.transform().localScale(), Vec3(2.0f));
    w.frames(2);
    EXPECT_EQ(obj.transform().localScale(), Vec3(5.0f));
    // The first tween ends in frame 0. The one started from its callback gets its first step in
    // frame 1 and its second, the last, in frame 2.
    EXPECT_EQ(endFrames, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_NEAR(obj.transform().position().y, 1.0f, 1e-6f);
}

TEST(TweenService, StopEndsWhereItIsWithoutTheCallback) {
    TestWorld w;
    SceneObject& obj = w.scene().createObject("Panel");
    int completions = 0;
    TweenService& tweens = w.world.service<TweenService>();
    const TweenId id = tweens.scaleTo(obj, Vec3(2.0f), 0.5, Ease::Linear, [&] { ++completions; });
    w.frames(15);
    tweens.stop(id);
    w.frames(30);
    // Halted at 15 of 30 frames, half way from 1 to 2. The 30 frames since then have neither moved
    // it on nor snapped it to the target.
    EXPECT_NEAR(obj.transform().localScale().x, 1.5f, 1e-4f);
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace brawler
