#include <gtest/gtest.h>

#include "match/TransformSync.h"
#include "platform/net/NetworkView.h"
#include "platform/physics/RigidBody.h"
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

TEST_F(TransformSyncTest, BrokenShortOrOlderFramesAreDroppedWhole) {
    auto frameAt = [&](Vec3 p) {
        owner->transform().setPosition(p);
        StateStream s;
        owner->onStreamWrite(s);
        return s.values().at(0);
    };
    const Json older = frameAt(Vec3(1, 0, 0));
    tw.frames(2);
    const Json newer = frameAt(Vec3(2, 0, 0));
    const std::string text = newer.get<std::string>();
    for (const Json& bad : {Json(3.5), Json(""), Json("%%%%"), Json(text.substr(0, 12)), Json()}) {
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

}  // namespace
}  // namespace brawler::test
