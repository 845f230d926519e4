#include <cmath>

#include "AnimationFixture.h"

namespace brawler::test {
namespace {

using AnimationClipTest = AnimationFixture;

float yawOf(Quat q) {
    const Vec3 f = q * kLocalForward;
    return glm::degrees(std::atan2(f.x, -f.z));
}

// The punch clip sampled directly: position and rotation blend between keys (rotation along
// the arc, not a straight mix), the hitbox steps exactly at its key times.
TEST_F(AnimationClipTest, SamplesBetweenAndAtKeys) {
    auto clip = asset<AnimationClip>("Punch");
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->tracks.size(), 3u);
    EXPECT_FLOAT_EQ(clip->length, 0.5f);
    EXPECT_FALSE(clip->loop);
    SceneObject& rig = makeRig();
    SceneObject& fist = part(rig, "Arm/Fist");
    SceneObject& hitbox = part(rig, "Arm/Fist/Hitbox");
    struct Case {
        float t, z, yaw;
        bool hitbox;
    };
    // Slerp from 0 to 90 degrees at 4/15 of the way gives 24 degrees; a straight mix of the
    // quaternions would give about 23.1.
    for (Case c : {Case{0.0f, 0.0f, 0.0f, false}, Case{0.05f, -0.2f, 18.0f, false},
                   Case{1.0f / 15, -4.0f / 15, 24.0f, false}, Case{0.1f, -0.4f, 36.0f, true},
                   Case{0.25f, -1.0f, 90.0f, true}, Case{0.3f, -0.8f, 72.0f, false},
                   Case{0.375f, -0.5f, 45.0f, false}, Case{0.5f, 0.0f, 0.0f, false},
                   Case{0.9f, 0.0f, 0.0f, false}}) {
        SCOPED_TRACE(c.t);
        for (std::size_t i = 0; i < clip->tracks.size(); ++i)
            if (SceneObject* o = rig.findChild(clip->tracks[i].path)) clip->applyTrack(i, c.t, *o);
        EXPECT_NEAR(fist.transform().localPosition().z, c.z, 1e-5);
        EXPECT_NEAR(yawOf(fist.transform().localRotation()), c.yaw, 0.05);
        EXPECT_EQ(hitbox.activeSelf(), c.hitbox);
    }
}

TEST_F(AnimationClipTest, LocalTimeWrapsWhenLoopingAndHoldsOtherwise) {
    auto clip = asset<AnimationClip>("Bob");  // 1 s
    struct Case {
        double play;
        bool loop;
        float local;
    };
    for (Case c : {Case{0.25, true, 0.25f}, Case{1.25, true, 0.25f}, Case{3.0, true, 0.0f},
                   Case{-0.25, true, 0.75f}, Case{0.25, false, 0.25f}, Case{1.25, false, 1.0f},
                   Case{-0.25, false, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.play << (c.loop ? " loop" : " once"));
        EXPECT_NEAR(clip->localTime(c.play, c.loop), c.local, 1e-6);
    }
    // Length defaults to the last key.
    EXPECT_FLOAT_EQ(asset<AnimationClip>("Reach")->length, 0.5f);
}

}  // namespace
}  // namespace brawler::test
