/*
 * Plays single clips by name on the fixture's rig and checks the pose they leave behind. The tests
 * add clips to a ClipPlayer, start one, step whole frames and then read the height of Body or the
 * depth of Fist. The first frame after play() shows a forward clip at time 0, so n frames show (n
 * - 1) / 60 s times the speed, which is why the frame counts are often one more than a round
 * number.
 */
#include "AnimationFixture.h"
#include "platform/data/SceneDump.h"
#include "platform/data/SceneLoader.h"

namespace brawler::test {
namespace {

using ClipPlayerTest = AnimationFixture;

// The rig must have a Body child, as makeRig gives it.
float bodyY(SceneObject& rig) {
    return rig.findChild("Body")->transform().localPosition().y;
}
// The fist rests at z = 0, so any other value was put there by a clip.
float fistZ(SceneObject& rig) {
    return rig.findChild("Arm/Fist")->transform().localPosition().z;
}

// What a camera intro does: add the clip under its own name, set that name's speed, play it.
TEST_F(ClipPlayerTest, AddSetSpeedAndPlayByName) {
    struct Case {
        float speed;
        int frames;
        float y;  // Bob: 0 -> 0.1 at 0.5 s -> 0 at 1 s
    };
    // At speed 1, 16 frames show 15 / 60 = 0.25 s, half way up: 0.05. Speed 2 doubles that to 0.5
    // s, the peak of 0.1; speed 0.5 needs 30 steps to get to 0.25 s.
    for (Case c : {Case{1.0f, 16, 0.05f}, Case{2.0f, 16, 0.1f}, Case{0.5f, 31, 0.05f}}) {
        SCOPED_TRACE(c.speed);
        SceneObject& rig = makeRig();
        ClipPlayer& p = rig.addComponent<ClipPlayer>();
        auto bob = asset<AnimationClip>("Bob");
        p.addClip(bob, bob->name);
        p.setSpeed("Bob", c.speed);
        EXPECT_FLOAT_EQ(p.speedOf("Bob"), c.speed);
        EXPECT_FALSE(p.isPlaying());
        p.play("Bob");
        EXPECT_TRUE(p.isPlaying("Bob"));
        tw.frames(c.frames);
        EXPECT_NEAR(bodyY(rig), c.y, 1e-4);
    }
}

TEST_F(ClipPlayerTest, LoopingClipKeepsPlayingOtherClipsHoldTheirLastPoseAndStop) {
    SceneObject& rig = makeRig();
    ClipPlayer& p = rig.addComponent<ClipPlayer>();
    p.addClip(asset<AnimationClip>("Bob"), "Bob");
    // Passes the bare shared pointer where the line above passes the AssetRef; addClip takes both.
    p.addClip(asset<AnimationClip>("Reach").ptr, "Reach");  // 0.5 s, the fist to z = -2

    p.play("Bob");
    // 135 / 60 = 2.25 s wraps to 0.25 s of the one-second loop.
    tw.frames(136);  // 2.25 s
    EXPECT_TRUE(p.isPlaying("Bob"));
    EXPECT_NEAR(bodyY(rig), 0.05f, 1e-4);

    p.play("Reach");
    // Frame 30 is one step short of the end, 29 / 30 of the way; frame 31 poses the end and stops
    // the player in that same frame.
    tw.frames(30);
    EXPECT_TRUE(p.isPlaying("Reach"));
    EXPECT_NEAR(fistZ(rig), -2.0f * 29 / 30, 1e-4);
    tw.frames(1);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.playing.value, "");
    EXPECT_NEAR(fistZ(rig), -2.0f, 1e-5);
    tw.frames(10);
    EXPECT_NEAR(fistZ(rig), -2.0f, 1e-5);
}

TEST_F(ClipPlayerTest, PlayRestartsAndUnknownNamesChangeNothing) {
    SceneObject& rig = makeRig();
    ClipPlayer& p = rig.addComponent<ClipPlayer>();
    p.addClip(asset<AnimationClip>("Reach"), "Reach");
    // A null clip is not stored under its name.
    p.addClip(std::shared_ptr<const AnimationClip>(), "Empty");
    EXPECT_FALSE(p.hasClip("Empty"));
    p.play("Reach");
    tw.frames(10);
    p.play("Nope");
    p.setSpeed("Nope", 3.0f);
    EXPECT_FLOAT_EQ(p.speedOf("Nope"), 1.0f);
    EXPECT_TRUE(p.isPlaying("Reach"));
    // The eleventh frame since play() shows 10 / 60 s of a 0.5 s clip, a third of the way: the
    // unknown name neither stopped Reach nor changed its speed.
    tw.frames(1);
    EXPECT_NEAR(fistZ(rig), -2.0f * 10 / 30, 1e-4);
    p.play("Reach");
    tw.frames(1);
    EXPECT_NEAR(fistZ(rig), 0.0f, 1e-6);
}

TEST_F(ClipPlayerTest, ClipAddedUnderATakenNameReplacesItAndItsSpeed) {
    SceneObject& rig = makeRig();
    ClipPlayer& p = rig.addComponent<ClipPlayer>();
    p.addClip(asset<AnimationClip>("Reach"), "Move");
    p.setSpeed("Move", 2.0f);
    p.addClip(asset<AnimationClip>("Bob"), "Move");
    EXPECT_FLOAT_EQ(p.speedOf("Move"), 1.0f);
    p.play("Move");
    // Shows 0.25 s at speed 1, so 0.05; had the old speed of 2 stayed, Bob would be at its peak of
    // 0.1.
    tw.frames(16);
    EXPECT_NEAR(bodyY(rig), 0.05f, 1e-4);
    EXPECT_NEAR(fistZ(rig), 0.0f, 1e-6);
}

TEST_F(ClipPlayerTest, NegativeSpeedPlaysFromTheEndBackToTheStart) {
    SceneObject& rig = makeRig();
    ClipPlayer& p = rig.addComponent<ClipPlayer>();
    p.addClip(asset<AnimationClip>("Reach"), "Reach");
    p.setSpeed("Reach", -1.0f);
    p.play("Reach");
    tw.frames(1);
    EXPECT_NEAR(fistZ(rig), -2.0f, 1e-5);
    // 30 steps of 1 / 60 s cover the whole 0.5 s back to time 0, where the player stops.
    tw.frames(30);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_NEAR(fistZ(rig), 0.0f, 1e-5);
}

TEST_F(ClipPlayerTest, CallbacksWhilePosingMayAddAndPlayClips) {
    SceneObject& rig = makeRig();
    ClipPlayer& p = rig.addComponent<ClipPlayer>();
    p.addClip(asset<AnimationClip>("Punch"), "Punch");
    auto bob = asset<AnimationClip>("Bob");
    rig.findChild("Arm/Fist/Hitbox")->addComponent<OnEnableHook>().fn = [&] {
        // Grows the set of clips while the player is still in the middle of posing one of them.
        for (int i = 0; i < 20; ++i) p.addClip(bob, "Bob" + std::to_string(i));
        p.addClip(bob, "Punch");  // replaces the clip being played
        p.play("Bob3");
    };
    p.play("Punch");
    tw.frames(8);
    EXPECT_TRUE(p.isPlaying("Bob3"));
    // The hook runs in frame 7, when Punch is at 0.1 s. Frame 8 shows Bob3 at time 0, and 15 more
    // frames bring it to 0.25 s.
    tw.frames(15);
    EXPECT_NEAR(bodyY(rig), 0.05f, 1e-4);
}

TEST_F(ClipPlayerTest, ClipsFromASceneFileAndTheRegisteredPlayOperation) {
    SceneLoader loader;
    tw.world.setSceneSource(&loader);
    std::string err;
    ASSERT_TRUE(tw.world.loadSceneNow("Players", &err)) << err;
    tw.frames(1);
    ClipPlayer* camera = tw.scene().find("Camera")->getComponent<ClipPlayer>();
    ClipPlayer* intro = tw.scene().find("Intro")->getComponent<ClipPlayer>();
    EXPECT_TRUE(camera->hasClip("Bob"));
    EXPECT_TRUE(camera->hasClip("Punch"));
    EXPECT_FALSE(camera->isPlaying());
    EXPECT_TRUE(intro->isPlaying("Bob"));  // its own clip, played at start

    const OpInfo* play = TypeRegistry::global().find("ClipPlayer")->op("play");
    ASSERT_NE(play, nullptr);
    play->call(*camera, Json("Bob"));
    EXPECT_TRUE(camera->isPlaying("Bob"));
    tw.frames(2);
    const Json fields = dumpObject(camera->object())["components"][0]["fields"];
    EXPECT_EQ(fields["playing"], "Bob");
    // The time moves on after the pose: the second frame showed 1 / 60 s, and the field already
    // holds 2 / 60 s.
    EXPECT_NEAR(fields["time"].get<double>(), 2 * kDt, 1e-4);
    EXPECT_EQ(fields["clips"], Json::parse(R"(["clip:Bob", "clip:Punch"])"));
}

}  // namespace
}  // namespace brawler::test
