#include <gmock/gmock.h>

#include "AnimationFixture.h"
#include "platform/data/SceneDump.h"
#include "platform/data/SceneLoader.h"

namespace brawler::test {
namespace {

using AnimatorTest = AnimationFixture;

// Both ways the game fires an attack: the enemies set a trigger, the player writes the
// trigger's name as a boolean true.
TEST_F(AnimatorTest, TriggerFiresOnceAndIsConsumed) {
    for (bool asBool : {false, true}) {
        SCOPED_TRACE(asBool ? "setBool true" : "setTrigger");
        Animator& a = makeFighter();
        tw.frames(1);
        ASSERT_EQ(a.currentState(), "Idle");
        if (asBool)
            a.setBool("PunchTrigger", true);
        else
            a.setTrigger("PunchTrigger");
        EXPECT_TRUE(a.getBool("PunchTrigger"));
        tw.frames(1);
        EXPECT_EQ(a.currentState(), "Punch");
        EXPECT_FALSE(a.getBool("PunchTrigger"));
        tw.frames(40);  // the punch is over after 30 frames and does not come back
        EXPECT_EQ(a.currentState(), "Idle");
    }
}

// A trigger with no transition to take stays pending; writing its name as false clears it.
TEST_F(AnimatorTest, PendingTriggerWaitsUntilUsedOrClearedByFalse) {
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "cleared" : "left pending");
        Animator& a = makeFighter();
        a.setBool("Run", true);
        tw.frames(1);
        ASSERT_EQ(a.currentState(), "Run");
        a.setTrigger("KickTrigger");  // only Idle kicks
        tw.frames(10);
        EXPECT_EQ(a.currentState(), "Run");
        EXPECT_TRUE(a.getBool("KickTrigger"));
        if (clear) a.setBool("KickTrigger", false);
        a.setBool("Run", false);
        tw.frames(1);
        EXPECT_EQ(a.currentState(), "Idle");
        tw.frames(1);
        EXPECT_EQ(a.currentState(), clear ? "Idle" : "Kick");
        EXPECT_FALSE(a.getBool("KickTrigger"));
    }
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheClipToEndScaledBySpeed) {
    struct Case {
        float speed;
        int framesInPunch;  // the clip is 0.5 s
    };
    for (Case c : {Case{1.0f, 30}, Case{2.0f, 15}, Case{0.5f, 60}}) {
        SCOPED_TRACE(c.speed);
        Animator& a = makeFighter();
        a.speed = c.speed;
        a.setTrigger("PunchTrigger");
        tw.frames(c.framesInPunch);
        EXPECT_EQ(a.currentState(), "Punch");
        EXPECT_NEAR(a.normalizedTime(), 1.0, 1e-6);
        tw.frames(1);
        EXPECT_EQ(a.currentState(), "Idle");
    }
}

TEST_F(AnimatorTest, TransitionWithoutExitTimeFollowsItsConditionAtOnce) {
    Animator& a = makeFighter();
    tw.frames(3);
    a.setBool("Run", true);
    tw.frames(1);
    EXPECT_EQ(a.currentState(), "Run");
    EXPECT_NEAR(a.stateTime(), 2 * kDt, 1e-9);  // the Run state plays at speed 2
    a.setBool("Run", false);
    tw.frames(1);
    EXPECT_EQ(a.currentState(), "Idle");
}

// Hit -> Idle needs both half of its (clipless, one-second) length and "Idle" true.
TEST_F(AnimatorTest, ExitTimeAndConditionMustBothHold) {
    Animator& a = makeFighter();
    a.setBool("Idle", false);
    a.setTrigger("LightHitTrigger");
    tw.frames(1);
    ASSERT_EQ(a.currentState(), "Hit");
    tw.frames(60);
    EXPECT_EQ(a.currentState(), "Hit");
    a.setBool("Idle", true);
    tw.frames(1);
    EXPECT_EQ(a.currentState(), "Idle");

    a.setTrigger("LightHitTrigger");
    tw.frames(30);
    EXPECT_EQ(a.currentState(), "Hit");
    tw.frames(1);
    EXPECT_EQ(a.currentState(), "Idle");
}

TEST_F(AnimatorTest, AnyStateTransitionsComeFirstAndRestartOnlyWhenAllowed) {
    Animator& a = makeFighter();
    // From a state that has no transition of its own to Hit.
    a.setBool("Run", true);
    tw.frames(1);
    a.setTrigger("LightHitTrigger");
    tw.frames(1);
    EXPECT_EQ(a.currentState(), "Hit");
    // Hit does not restart itself: the time runs on and the trigger waits.
    tw.frames(5);
    a.setTrigger("LightHitTrigger");
    tw.frames(1);
    EXPECT_EQ(a.currentState(), "Hit");
    EXPECT_NEAR(a.stateTime(), 7 * kDt, 1e-9);
    EXPECT_TRUE(a.getBool("LightHitTrigger"));
    a.resetTrigger("LightHitTrigger");

    // Punch may restart itself ("toSelf").
    a.setTrigger("PunchTrigger");
    tw.frames(10);
    ASSERT_EQ(a.currentState(), "Punch");
    a.setTrigger("PunchTrigger");
    tw.frames(1);
    EXPECT_EQ(a.currentState(), "Punch");
    EXPECT_NEAR(a.stateTime(), kDt, 1e-9);

    // In Idle with "Run" true and a punch fired in the same frame, the any-state punch wins.
    tw.frames(40);
    ASSERT_EQ(a.currentState(), "Run");
    a.setBool("Run", false);
    tw.frames(1);
    ASSERT_EQ(a.currentState(), "Idle");
    a.setBool("Run", true);
    a.setTrigger("PunchTrigger");
    tw.frames(1);
    EXPECT_EQ(a.currentState(), "Punch");
}

// "InAir" is both: the trigger condition Idle -> Jump consumes the value, the boolean
// condition Jump -> Idle reads it without consuming it.
TEST_F(AnimatorTest, NameThatIsBothBoolAndTrigger) {
    Animator& a = makeFighter();
    a.setTrigger("InAir");
    tw.frames(1);
    EXPECT_EQ(a.currentState(), "Jump");
    EXPECT_FALSE(a.getBool("InAir"));
    a.setBool("InAir", true);
    tw.frames(60);
    EXPECT_EQ(a.currentState(), "Jump");
    EXPECT_TRUE(a.getBool("InAir"));
    a.setBool("InAir", false);
    tw.frames(1);
    EXPECT_EQ(a.currentState(), "Idle");
}

TEST_F(AnimatorTest, UnknownNamesAndMissingControllerAreIgnored) {
    Animator& a = makeFighter();
    Animator& bare = tw.scene().createObject("Bare").addComponent<Animator>();
    for (Animator* x : {&a, &bare}) {
        x->setBool("Nope", true);
        x->setTrigger("Nope");
        x->resetTrigger("Nope");
        EXPECT_FALSE(x->getBool("Nope"));
        EXPECT_FALSE(x->hasParameter("Nope"));
    }
    tw.frames(5);
    EXPECT_EQ(a.currentState(), "Idle");
    EXPECT_EQ(bare.currentState(), "");
    EXPECT_TRUE(tw.logLines->lines.empty());
}

// The punch clip: the fist goes out to z = -1 at 0.25 s and back at 0.5 s; the hitbox is on
// from 0.1 s to 0.3 s. Frame j of the state shows the clip at j / 60 s.
TEST_F(AnimatorTest, AttackClipMovesTheFistAndSwitchesTheHitbox) {
    Animator& a = makeFighter();
    SceneObject& fist = part(a.object(), "Arm/Fist");
    SceneObject& hitbox = part(a.object(), "Arm/Fist/Hitbox");
    a.setTrigger("PunchTrigger");
    struct Step {
        int frame;
        float z;
        bool hitbox;
    };
    int at = -1;
    for (Step s : {Step{0, 0.0f, false}, Step{5, -1.0f / 3, false}, Step{9, -0.6f, true},
                   Step{15, -1.0f, true}, Step{17, -13.0f / 15, true}, Step{20, -2.0f / 3, false},
                   Step{29, -1.0f / 15, false}}) {
        SCOPED_TRACE(s.frame);
        tw.frames(s.frame - at);
        at = s.frame;
        ASSERT_EQ(a.currentState(), "Punch");
        EXPECT_NEAR(fist.transform().localPosition().z, s.z, 1e-4);
        EXPECT_NEAR(fist.transform().localPosition().y, 1.0f, 1e-6);
        EXPECT_EQ(hitbox.activeSelf(), s.hitbox);
    }
}

// A hit that cuts the punch short must not leave the hitbox on or the fist out; the bob of
// the idle clip is put back while the punch plays.
TEST_F(AnimatorTest, EnteringAStatePutsBackWhatItDoesNotAnimate) {
    Animator& a = makeFighter();
    SceneObject& body = part(a.object(), "Body");
    SceneObject& fist = part(a.object(), "Arm/Fist");
    SceneObject& hitbox = part(a.object(), "Arm/Fist/Hitbox");
    tw.frames(15);
    ASSERT_GT(body.transform().localPosition().y, 0.02f);
    a.setTrigger("PunchTrigger");
    tw.frames(10);
    EXPECT_EQ(body.transform().localPosition(), Vec3(0.0f));
    ASSERT_TRUE(hitbox.activeSelf());
    ASSERT_LT(fist.transform().localPosition().z, -0.5f);

    a.setTrigger("LightHitTrigger");
    tw.frames(1);
    ASSERT_EQ(a.currentState(), "Hit");
    EXPECT_FALSE(hitbox.activeSelf());
    EXPECT_EQ(fist.transform().localPosition(), Vec3(0, 1, 0));
    EXPECT_NEAR(std::abs(fist.transform().localRotation().w), 1.0f, 1e-6);
}

TEST_F(AnimatorTest, ChangingTheControllerPutsTheRestPoseBack) {
    Animator& a = makeFighter();
    SceneObject& hitbox = part(a.object(), "Arm/Fist/Hitbox");
    a.setTrigger("PunchTrigger");
    tw.frames(10);
    ASSERT_TRUE(hitbox.activeSelf());
    a.controller = asset<AnimatorController>("Loops");
    tw.frames(1);
    EXPECT_EQ(a.currentState(), "Loop");
    EXPECT_FALSE(a.hasParameter("PunchTrigger"));
    EXPECT_FALSE(hitbox.activeSelf());
    EXPECT_EQ(part(a.object(), "Arm/Fist").transform().localPosition(), Vec3(0, 1, 0));
}

TEST_F(AnimatorTest, LoopingStateWrapsAndNonLoopingStateHolds) {
    struct Case {
        bool hold;  // the state that plays the looping clip with "loop": false
        int frames;
        float y;
    };
    // Bob: y 0 -> 0.1 at 0.5 s -> 0 at 1 s.
    for (Case c : {Case{false, 15, 0.05f}, Case{false, 75, 0.05f}, Case{false, 105, 0.05f},
                   Case{true, 15, 0.05f}, Case{true, 75, 0.0f}, Case{true, 105, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << (c.hold ? "Hold " : "Loop ") << c.frames);
        Animator& a = makeFighter("Loops");
        if (c.hold) a.setTrigger("Hold");
        tw.frames(c.frames + 1);
        EXPECT_EQ(a.currentState(), c.hold ? "Hold" : "Loop");
        EXPECT_NEAR(part(a.object(), "Body").transform().localPosition().y, c.y, 1e-4);
    }
}

TEST_F(AnimatorTest, CopyAnimatesItsOwnChildrenFromTheDefaultState) {
    Animator& a = makeFighter();
    a.setTrigger("PunchTrigger");
    tw.frames(9);
    SceneObject& copy = tw.scene().instantiate(a.object(), nullptr);
    Animator* b = copy.getComponent<Animator>();
    ASSERT_NE(b, nullptr);
    tw.frames(1);
    EXPECT_EQ(b->currentState(), "Idle");
    EXPECT_EQ(a.currentState(), "Punch");

    tw.frames(30);  // the original is back in Idle with its fist at rest
    b->setTrigger("PunchTrigger");
    tw.frames(16);
    EXPECT_NEAR(part(copy, "Arm/Fist").transform().localPosition().z, -1.0f, 1e-4);
    EXPECT_NEAR(part(a.object(), "Arm/Fist").transform().localPosition().z, 0.0f, 1e-6);
}

TEST_F(AnimatorTest, DumpShowsStateAndParameters) {
    Animator& a = makeFighter();
    a.setBool("Run", true);
    tw.frames(1);
    a.setTrigger("KickTrigger");  // Run has no kick: it stays pending
    tw.frames(2);
    const Json fields = dumpObject(a.object())["components"][0]["fields"];
    EXPECT_EQ(fields["controller"], "controller:Fighter");
    EXPECT_EQ(fields["state"], "Run");
    EXPECT_NEAR(fields["stateTime"].get<double>(), 3 * 2 * kDt, 1e-4);  // Run plays at speed 2
    const Json expected =
        Json::parse(R"({"Run": true, "Idle": true, "PunchTrigger": false, "KickTrigger": true,
                                          "LightHitTrigger": false, "InAir": false})");
    EXPECT_EQ(fields["parameters"], expected);
}

TEST_F(AnimatorTest, DisabledAnimatorStandsStillAndRemovalIsSafe) {
    Animator& a = makeFighter();
    a.setTrigger("PunchTrigger");
    tw.frames(5);
    const double t = a.stateTime();
    a.setEnabled(false);
    tw.frames(10);
    EXPECT_EQ(a.stateTime(), t);
    a.setEnabled(true);
    tw.frames(1);
    EXPECT_GT(a.stateTime(), t);

    // An animated child going away mid-clip, then the whole fighter.
    tw.scene().remove(part(a.object(), "Arm/Fist/Hitbox"));
    tw.frames(5);
    EXPECT_EQ(a.currentState(), "Punch");
    EXPECT_EQ(tw.world.service<AnimationService>().animatorCount(), 1u);
    tw.scene().remove(a.object());
    tw.frames(5);
    EXPECT_EQ(tw.world.service<AnimationService>().animatorCount(), 0u);
}

// The hitbox's own components run while the punch poses it; one that rebinds the animator or
// swaps its controller takes effect once the pose is done.
TEST_F(AnimatorTest, CallbacksWhilePosingWaitForThePoseToFinish) {
    Animator& a = makeFighter();
    auto& hook = part(a.object(), "Arm/Fist/Hitbox").addComponent<OnEnableHook>();
    hook.fn = [&] {
        a.controller = asset<AnimatorController>("Loops");
        a.setBool("Run", true);
        a.rebind();
    };
    a.setTrigger("PunchTrigger");
    tw.frames(7);  // the hitbox comes on at 0.1 s
    EXPECT_EQ(a.currentState(), "Loop");
    EXPECT_FALSE(part(a.object(), "Arm/Fist/Hitbox").activeSelf());
    tw.frames(5);
    EXPECT_EQ(a.currentState(), "Loop");
}

TEST_F(AnimatorTest, FighterFromASceneFileAnimates) {
    SceneLoader loader;
    tw.world.setSceneSource(&loader);
    std::string err;
    ASSERT_TRUE(tw.world.loadSceneNow("Arena", &err)) << err;
    Animator* a = tw.scene().find("Fighter")->getComponent<Animator>();
    ASSERT_NE(a, nullptr);
    a->setTrigger("PunchTrigger");
    tw.frames(16);
    EXPECT_EQ(a->currentState(), "Punch");
    EXPECT_NEAR(tw.scene().find("Fighter/Arm/Fist")->transform().localPosition().z, -1.0f, 1e-4);
    EXPECT_TRUE(tw.scene().findIncludingInactive("Fighter/Arm/Fist/Hitbox")->activeSelf());
}

}  // namespace
}  // namespace brawler::test
