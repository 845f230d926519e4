// Two game worlds, each with the networked room service, on a room server running on a thread
// of this process: the service's operations and events as the game sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/core/Register.h"
#include "platform/core/SceneObject.h"
#include "platform/data/AssetStore.h"
#include "platform/net/EmbeddedRoomServer.h"
#include "platform/net/NetworkRoomService.h"
#include "support/RoomPlayer.h"
#include "support/TestWorld.h"

namespace brawler::test {

// Takes remote calls ("Hit", one number) and streams one counter.
class NetProbe : public Component, public StreamObserver {
  public:
    std::vector<int> hits;
    int written = 0;
    bool still = false;   // writes the same value again
    bool silent = false;  // writes nothing
    std::vector<int> read;
    void Hit(int n) { hits.push_back(n); }
    void onStreamWrite(StateStream& s) override {
        if (!silent) s.send(still ? written : ++written);
    }
    void onStreamRead(StateStream& s) override { read.push_back(s.receive().get<int>()); }
};

}  // namespace brawler::test

using brawler::test::NetProbe;
BRAWLER_COMPONENT(NetProbe) {
    t.op("Hit", &NetProbe::Hit).remote(0, 100);
}

namespace brawler::test {
namespace {

struct Player : RoomPlayer {
    using RoomPlayer::RoomPlayer;
    // A scene object with view 5 (owned by the room's host) that takes calls and streams.
    NetProbe& probe() {
        SceneObject* o = tw.scene().find("Probe");
        if (!o) {
            o = &tw.scene().createObject("Probe");
            o->addComponent<NetworkView>().viewId = 5;
            o->addComponent<NetProbe>();
        }
        return *o->getComponent<NetProbe>();
    }
};

class NetworkRoomServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        net::ServerOptions o;
        o.port = 0;
        server = std::make_unique<net::EmbeddedRoomServer>(o);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        a = std::make_unique<Player>(server->port(), "Ana");
        b = std::make_unique<Player>(server->port(), "Budi");
    }
    // Frames on both worlds until pred holds (or 5 s of wall time).
    bool frames(const std::function<bool()>& pred) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            a->tw.frames(1);
            b->tw.frames(1);
        }
        return true;
    }
    void meet() {
        a->room->connect();
        ASSERT_TRUE(frames([&] { return a->events.has("connected"); }));
        a->room->joinRandomRoom();
        ASSERT_TRUE(frames([&] { return a->events.has("randomFailed"); }));
        a->room->createRoom({4, true, true});
        ASSERT_TRUE(frames([&] { return a->room->inRoom(); }));
        a->room->loadRoomScene("mabar");
        b->room->setAutomaticSceneSync(true);
        b->room->connect();
        ASSERT_TRUE(frames([&] { return b->events.has("connected"); }));
        b->room->joinRandomRoom();
        ASSERT_TRUE(frames([&] { return b->room->inRoom() && a->room->playerCount() == 2; }));
    }

    std::unique_ptr<net::EmbeddedRoomServer> server;
    std::unique_ptr<Player> a, b;
};

TEST_F(NetworkRoomServiceTest, MembersMeetFollowTheHostsSceneAndKnowEachOthersNicknames) {
    meet();
    EXPECT_TRUE(a->room->isHost());
    EXPECT_FALSE(b->room->isHost());
    EXPECT_EQ(a->room->localMember(), 1);
    EXPECT_EQ(b->room->localMember(), 2);
    EXPECT_EQ(b->room->playerCount(), 2);
    EXPECT_EQ(a->room->roomName(), b->room->roomName());
    EXPECT_TRUE(a->events.has("entered:2:Budi"));
    EXPECT_EQ(b->room->nicknameOf(1), "Ana");
    EXPECT_TRUE(frames([&] { return b->tw.world.activeSceneName() == "mabar"; }));
    a->room->loadRoomScene("scene1");  // the host's room-wide load: both follow
    EXPECT_TRUE(frames([&] {
        return a->tw.world.activeSceneName() == "scene1" &&
               b->tw.world.activeSceneName() == "scene1";
    }));
    b->room->loadRoomScene("menu");  // a non-host's load changes only its own scene
    EXPECT_TRUE(frames([&] { return b->tw.world.activeSceneName() == "menu"; }));
    a->tw.frames(30);
    EXPECT_EQ(a->tw.world.activeSceneName(), "scene1");
}

TEST_F(NetworkRoomServiceTest, CreationsCallsAndStreamsReachTheOtherMember) {
    meet();
    ASSERT_TRUE(frames([&] { return b->tw.world.activeSceneName() == "mabar"; }));
    SceneObject* mine = a->room->instantiate("Coin", Vec3(1, 2, 3), identityQuat());
    ASSERT_NE(mine, nullptr);
    NetworkView* view = mine->getComponent<NetworkView>();
    EXPECT_TRUE(view->isMine());
    const int id = view->viewId;
    NetworkView* copy = nullptr;
    ASSERT_TRUE(frames([&] {
        for (NetworkView* v : b->tw.scene().findComponents<NetworkView>())
            if (v->viewId == id) copy = v;
        return copy != nullptr;
    }));
    EXPECT_FALSE(copy->isMine());
    EXPECT_EQ(copy->ownerMember, 1);
    EXPECT_EQ(copy->ownerNickname(), "Ana");
    EXPECT_EQ(copy->object().transform().position(), Vec3(1, 2, 3));

    NetProbe& pa = a->probe();
    NetProbe& pb = b->probe();
    NetworkView& probeView = *pa.object().getComponent<NetworkView>();
    for (int i = 0; i < 20; ++i) probeView.call("Hit", RpcTarget::All, Json::array({i}));
    probeView.call("Hit", RpcTarget::Others, Json::array({99}));
    EXPECT_EQ(pa.hits.size(), 20u);  // the sender's copy ran its calls to all at once
    ASSERT_TRUE(frames([&] { return pb.hits.size() == 21; }));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pb.hits[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(pb.hits.back(), 99);
    EXPECT_EQ(pa.hits.size(), 20u);

    // The host owns the scene's view: it writes, the other member reads, in order.
    ASSERT_TRUE(frames([&] { return pb.read.size() >= 5; }));
    for (std::size_t i = 1; i < pb.read.size(); ++i) EXPECT_GT(pb.read[i], pb.read[i - 1]);
    EXPECT_TRUE(pa.read.empty());
    EXPECT_EQ(pb.written, 0);

    a->room->destroyPlayerObjects(1);
    ASSERT_TRUE(frames([&] {
        for (NetworkView* v : b->tw.scene().findComponents<NetworkView>())
            if (v->viewId == id) return false;
        return true;
    }));
}

// A frame that says what the last one said waits for the half-second keyframe.
TEST_F(NetworkRoomServiceTest, AnUnchangedFrameIsSentOnlyAsAKeyframe) {
    meet();
    ASSERT_TRUE(frames([&] { return b->tw.world.activeSceneName() == "mabar"; }));
    NetProbe& pa = a->probe();
    NetProbe& pb = b->probe();
    ASSERT_TRUE(frames([&] { return pb.read.size() >= 3; }));
    pa.still = true;
    ASSERT_TRUE(frames([&] { return !pb.read.empty() && pb.read.back() == pa.written; }));
    const std::size_t before = pb.read.size();
    const double from = a->tw.world.time();
    ASSERT_TRUE(frames([&] { return pb.read.size() >= before + 3; }));
    const double seconds = a->tw.world.time() - from;
    EXPECT_GE(seconds, 1.0);  // 20 frames a second would have been read by now
    EXPECT_LE(static_cast<double>(pb.read.size() - before), seconds / 0.5 + 1.0);
    EXPECT_EQ(pb.read.back(), pa.written);
    pa.still = false;  // a change goes at the next tick
    const int changed = pa.written + 1;
    ASSERT_TRUE(frames([&] { return pb.read.back() >= changed; }));
}

// An enemy that dies on its owner's machine is destroyed there like any object: its copies go
// with it on the others, and it does not come back to them with their next scene.
TEST_F(NetworkRoomServiceTest, AnObjectItsOwnerDestroysGoesFromEveryMemberAndTheRoom) {
    meet();
    ASSERT_TRUE(frames([&] { return b->tw.world.activeSceneName() == "mabar"; }));
    SceneObject* mine = b->room->instantiate("Coin", Vec3(1, 2, 3), identityQuat());
    ASSERT_NE(mine, nullptr);
    const int id = mine->getComponent<NetworkView>()->viewId;
    auto copies = [&] {
        int n = 0;
        for (NetworkView* v : a->tw.scene().findComponents<NetworkView>()) n += v->viewId == id;
        return n;
    };
    ASSERT_TRUE(frames([&] { return copies() == 1; }));
    b->tw.scene().remove(*mine);
    ASSERT_TRUE(frames([&] { return copies() == 0; })) << "the copy stayed";
    // The host loads the next arena for the room: nothing of it comes back.
    a->room->loadRoomScene("mabar2");
    int after = 0;
    ASSERT_TRUE(frames([&] {
        if (a->tw.world.activeSceneName() == "mabar2" && b->tw.world.activeSceneName() == "mabar2")
            ++after;
        return after > 30;
    }));
    EXPECT_EQ(copies(), 0);
}

// A member that loads its own scene again (its rematch) makes the others' copies again: each
// comes back in the state its owner streamed last, not the one it was created in, so a copy
// of an enemy that took hits never shows its full health until the next keyframe.
TEST_F(NetworkRoomServiceTest, CopiesMadeAgainForAMembersOwnReloadShowTheLastStreamedState) {
    meet();
    ASSERT_TRUE(frames([&] { return b->tw.world.activeSceneName() == "mabar"; }));
    for (Player* p : {a.get(), b.get()}) {
        SceneObject& original =
            p->tw.world.service<AssetStore>().templates().createObject("Counter");
        original.addComponent<NetProbe>();
        p->room->registerTemplate(original);
    }
    SceneObject* mine = a->room->instantiate("Counter", Vec3(0.0f), identityQuat());
    ASSERT_NE(mine, nullptr);
    NetProbe& counter = *mine->getComponent<NetProbe>();
    const int id = mine->getComponent<NetworkView>()->viewId;
    auto copy = [&]() -> NetProbe* {
        for (NetworkView* v : b->tw.scene().findComponents<NetworkView>())
            if (v->viewId == id) return v->object().getComponent<NetProbe>();
        return nullptr;
    };
    ASSERT_TRUE(frames([&] { return copy() && copy()->read.size() >= 3; }));
    counter.still = true;
    ASSERT_TRUE(frames([&] { return copy()->read.back() == counter.written; }));
    counter.silent = true;  // from here on nothing more comes from the owner
    const Scene* before = &b->tw.scene();
    b->room->loadRoomScene("mabar");
    ASSERT_TRUE(frames([&] { return &b->tw.scene() != before && copy(); }));
    EXPECT_EQ(b->tw.world.activeSceneName(), "mabar");
    ASSERT_EQ(copy()->read.size(), 1u) << "the copy came back without its owner's last state";
    EXPECT_EQ(copy()->read.front(), counter.written);
}

TEST_F(NetworkRoomServiceTest, WhenTheHostLeavesTheOtherBecomesHostBeforeHearingItLeft) {
    meet();
    a->room->leaveRoom();
    ASSERT_TRUE(frames([&] { return a->events.has("leftRoom") && b->events.has("left:1:left"); }));
    EXPECT_TRUE(b->room->isHost());
    const auto& seen = b->events.seen;
    const auto host = std::find(seen.begin(), seen.end(), "host:2");
    ASSERT_NE(host, seen.end());
    EXPECT_LT(host, std::find(seen.begin(), seen.end(), "left:1:left"));
    EXPECT_FALSE(a->room->inRoom());
    EXPECT_TRUE(a->room->isConnected());
}

TEST_F(NetworkRoomServiceTest, ANewHostsStreamOfTheScenesObjectsIsReadAfterTheOldHostsFrames) {
    meet();
    Player c(server->port(), "Citra");
    c.room->setAutomaticSceneSync(true);
    c.room->connect();
    auto all = [&](const std::function<bool()>& pred) {
        return frames([&] {
            c.tw.frames(1);
            return pred();
        });
    };
    ASSERT_TRUE(all([&] { return c.events.has("connected"); }));
    c.room->joinRandomRoom();
    ASSERT_TRUE(all([&] {
        return c.room->inRoom() && a->room->playerCount() == 3 &&
               c.tw.world.activeSceneName() == "mabar" && b->tw.world.activeSceneName() == "mabar";
    }));
    NetProbe& pc = c.probe();
    a->probe();
    b->probe();
    ASSERT_TRUE(all([&] { return pc.read.size() >= 60; }));  // the first host's frames
    a->room->leaveRoom();
    ASSERT_TRUE(all([&] { return b->room->isHost(); }));
    // 60 frames are 20 stream ticks: fewer than the first host's count, so they are read only
    // when its count is forgotten.
    const std::size_t before = pc.read.size();
    for (int i = 0; i < 60; ++i) {
        b->tw.frames(1);
        c.tw.frames(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_GE(pc.read.size(), before + 5);
    EXPECT_LE(pc.read.back(), b->probe().written);
}

// From connect() to the server's welcome the service is connecting on every frame, also once
// the transport is up and the hello is on its way (paced runs start keeping time on it).
TEST_F(NetworkRoomServiceTest, ItIsConnectingUntilTheServerWelcomesIt) {
    a->room->connect();
    int neither = 0;
    ASSERT_TRUE(frames([&] {
        if (!a->room->isConnecting() && !a->room->isConnected()) ++neither;
        return a->events.has("connected");
    }));
    EXPECT_EQ(neither, 0) << "frames neither connecting nor connected";
    EXPECT_FALSE(a->room->isConnecting());
}

TEST_F(NetworkRoomServiceTest, ABadServerAddressOrNoServerEndsInDisconnectedWithACause) {
    NetworkRoomSettings s;
    s.server = "127.0.0.1:1";  // nothing answers there
    s.idleSeconds = 0.5;
    TestWorld tw;
    RoomEvents events;
    auto& room =
        tw.world.replaceService<RoomService>(std::make_unique<NetworkRoomService>(tw.world, s));
    room.addListener(&events);
    room.connect();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (events.seen.empty() && std::chrono::steady_clock::now() < until) tw.frames(1);
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0].rfind("disconnected:", 0), 0u) << events.seen[0];
    EXPECT_FALSE(room.isConnected());
    room.removeListener(&events);
}

}  // namespace
}  // namespace brawler::test
