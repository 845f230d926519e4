#include <gtest/gtest.h>

#include "online/TransformSync.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "support/RecordingRoom.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

// An owner and a copy in one world: the owner's stream steps are handed to the copy by hand,
// as the room service would.
class TransformSyncTest : public ::testing::Test {
  protected:
    TransformSyncTest() {
        tw.world.setScene(std::make_unique<Scene>(tw.world, "mabar"));
        room = &tw.world.replaceService<RoomService>(std::make_unique<RecordingRoom>(tw.world));
        owner = &make("Owner", 1);
        copy = &make("Copy", 2);
        tw.frames(1);
    }
    TransformSync& make(const char* name, int member) {
        SceneObject& o = tw.scene().createDormant(name);
        o.addComponent<NetworkView>().ownerMember = member;
        o.addComponent<RigidBody>();
        auto& s = o.addComponent<TransformSync>();
        tw.scene().wake(o);
        return s;
    }
    void send() {
        StateStream s;
        owner->onStreamWrite(s);
        s.beginRead();
        copy->onStreamRead(s);
    }
    TestWorld tw;
    RecordingRoom* room = nullptr;
    TransformSync* owner = nullptr;
    TransformSync* copy = nullptr;
};

TEST_F(TransformSyncTest, TheCopyFollowsAboutADelayBehindAndStopsExtrapolatingSoon) {
    // Only the copy is someone else's.
    struct ByOwner : RecordingRoom {
        using RecordingRoom::RecordingRoom;
        bool isMine(const NetworkView& v) const override { return v.ownerMember == 1; }
    };
    tw.world.replaceService<RoomService>(std::make_unique<ByOwner>(tw.world));
    tw.frames(1);
    EXPECT_TRUE(copy->object().getComponent<RigidBody>()->isKinematic);
    EXPECT_FALSE(owner->object().getComponent<RigidBody>()->isKinematic);
    // The owner walks along x at 3 m/s and streams every third frame (20 a second).
    for (int f = 0; f < 60; ++f) {
        owner->transform().setPosition(Vec3(3.0f * static_cast<float>(tw.world.time()), 0, 0));
        if (f % 3 == 0) send();
        tw.frames(1);
    }
    const float lead = owner->transform().position().x;
    const float shown = copy->transform().position().x;
    EXPECT_LT(shown, lead);
    EXPECT_NEAR(lead - shown, 3.0f * copy->delaySeconds, 0.12f);
    // Frames stop coming: it carries on along the velocity for a moment, then holds.
    tw.frames(60);
    const float held = copy->transform().position().x;
    EXPECT_LE(held, lead + 3.0f * copy->extrapolateSeconds + 0.05f);
    tw.frames(30);
    EXPECT_FLOAT_EQ(copy->transform().position().x, held);
}

TEST_F(TransformSyncTest, BrokenShortLongOrOlderFramesAreDroppedWhole) {
    auto frameAt = [&](Vec3 p) {
        owner->transform().setPosition(p);
        StateStream s;
        owner->onStreamWrite(s);
        return s.values().at(0);
    };
    const Json older = frameAt(Vec3(1, 0, 0));
    tw.frames(2);
    const Json newer = frameAt(Vec3(2, 0, 0));
    const Json broken = frameAt(Vec3(2, std::nanf(""), 0));  // a body gone wrong
    owner->transform().setPosition(Vec3(2, 0, 0));
    const auto bytes = newer.get_binary();
    auto cut = bytes;
    cut.resize(12);
    auto longer = bytes;
    longer.push_back(0);
    for (const Json& bad :
         {Json(3.5), Json(""), Json::binary({}), Json::binary(cut), Json::binary(longer), Json()}) {
        StateStream s;
        s.send(bad);
        s.beginRead();
        copy->onStreamRead(s);
        EXPECT_EQ(copy->framesHeld(), 0u) << bad.dump();
    }
    for (const Json& f : {newer, older}) {
        StateStream s;
        s.send(f);
        s.beginRead();
        copy->onStreamRead(s);
    }
    EXPECT_EQ(copy->framesHeld(), 1u);  // the older one came late
    TransformSync::Frame at;
    ASSERT_TRUE(copy->sample(tw.world.time(), at));
    EXPECT_EQ(at.position, Vec3(2, 0, 0));
}

// Positions near and far (past 32 m they go as floats), turned about up or every way, slow
// and fast (past 12.7 m/s the velocity goes finer).
TEST_F(TransformSyncTest, AFrameCarriesWhereTheOwnerIsHowItIsTurnedAndItsVelocity) {
    struct Case {
        Vec3 position;
        Quat rotation;
        Vec3 step;  // moved each frame
    };
    const Case cases[] = {
        {{1.2345f, -0.5f, 18.5f}, identityQuat(), {0.0517f, 0, -0.0011f}},
        {{5, 0, 5}, glm::angleAxis(-3.1f, Vec3(0, 1, 0)), {0.3f, 0, 0.25f}},
        {{-32.7f, 14.0f, 32.7f}, glm::angleAxis(2.5f, Vec3(0, 1, 0)), {0, -0.1f, 0}},
        {{250.0f, -1000.5f, 40.0f}, glm::angleAxis(-1.0f, glm::normalize(Vec3(1, 2, -3))), {}},
        {{0, 0, 0}, Quat(-0.5f, 0.5f, -0.5f, 0.5f), {0, 0, -0.2f}},
        {{3, 1, -7}, glm::angleAxis(3.14f, Vec3(1, 0, 0)), {0.01f, 0.02f, 0.03f}},
    };
    owner->object().getComponent<RigidBody>()->setKinematic(true);  // placed by hand alone
    for (const Case& c : cases) {
        owner->transform().setPosition(c.position - c.step);
        tw.frames(1);
        owner->transform().setPosition(c.position);
        owner->transform().setRotation(c.rotation);
        tw.frames(1);  // the owner measures its velocity at the end of the frame
        StateStream s;
        owner->onStreamWrite(s);
        ASSERT_EQ(s.values().size(), 1u);
        s.beginRead();
        copy->onStreamRead(s);
        TransformSync::Frame at;
        ASSERT_TRUE(copy->sample(1e9, at));  // far ahead: the newest frame, extrapolated
        const Vec3 v = c.step / static_cast<float>(kDt);
        const Vec3 p = at.position - at.velocity * copy->extrapolateSeconds;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(p[i], c.position[i], 6e-4f) << i;
            EXPECT_NEAR(at.velocity[i], v[i], std::fabs(v[i]) > 12.7f ? 6e-3f : 0.051f) << i;
        }
        EXPECT_GT(std::fabs(glm::dot(at.rotation, glm::normalize(c.rotation))), 0.99999f)
            << c.rotation.w << " " << c.rotation.x << " " << c.rotation.y << " " << c.rotation.z;
    }
}

// The owner's clock goes as its low 16 bits, which wrap every 65.5 seconds.
TEST_F(TransformSyncTest, TheCopyKeepsFollowingPastTheWrapOfTheOwnersClock) {
    for (int f = 0; f < 4500; ++f) {  // 75 seconds
        owner->transform().setPosition(
            Vec3(std::fmod(static_cast<float>(f), 600.0f) / 60.0f, 0, 0));
        if (f % 3 == 0) send();
        tw.frames(1);
    }
    TransformSync::Frame at;
    ASSERT_TRUE(copy->sample(tw.world.time(), at));
    EXPECT_NEAR(at.position.x, owner->transform().position().x - copy->delaySeconds, 0.1f);
}

// The owner writes every tick; a tick that moves nothing is marked a repeat and the room service
// alone decides when it goes (at its keyframe, or at once when someone new has entered).
TEST_F(TransformSyncTest, AStillOwnerWritesEveryTickAndMarksTheRepeats) {
    owner->object().getComponent<RigidBody>()->setKinematic(true);
    owner->transform().setPosition(Vec3(1, 0, 2));
    tw.frames(2);
    std::vector<bool> repeats;
    for (int tick = 0; tick < 4; ++tick) {
        if (tick == 2) owner->transform().setPosition(Vec3(1.5f, 0, 2));
        tw.frames(3);
        StateStream s;
        owner->onStreamWrite(s);
        ASSERT_EQ(s.values().size(), 1u) << "tick " << tick << " wrote nothing";
        repeats.push_back(s.repeats());
    }
    // The first is news, the second repeats it, the move is news again and the tick after it a
    // repeat of that.
    EXPECT_EQ(repeats, (std::vector<bool>{false, true, false, true}));
}

// A copy that has heard nothing from its owner for half a second is drawn greyed, and is drawn
// as it is again once it hears.
TEST_F(TransformSyncTest, ACopyWithoutFramesForHalfASecondIsGreyedUntilItHearsAgain) {
    struct ByOwner : RecordingRoom {
        using RecordingRoom::RecordingRoom;
        bool isMine(const NetworkView& v) const override { return v.ownerMember == 1; }
    };
    tw.world.replaceService<RoomService>(std::make_unique<ByOwner>(tw.world));
    auto& mesh = copy->object().addComponent<MeshRenderer>();
    for (int f = 0; f < 24; ++f) {  // 0.4 s of frames every third frame
        if (f % 3 == 0) send();
        tw.frames(1);
    }
    EXPECT_FALSE(copy->waiting());
    EXPECT_EQ(mesh.grey, 0.0f);
    tw.frames(36);  // 0.6 s without
    EXPECT_TRUE(copy->waiting());
    EXPECT_GT(mesh.grey, 0.0f);
    owner->transform().setPosition(Vec3(0, 0, 1));
    tw.frames(1);
    send();
    tw.frames(1);
    EXPECT_FALSE(copy->waiting());
    EXPECT_EQ(mesh.grey, 0.0f);
}

}  // namespace
}  // namespace brawler::test
