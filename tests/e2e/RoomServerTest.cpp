// brawler-roomd as a real process on 127.0.0.1 with two to four members speaking the protocol.
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>

#include "platform/net/Enet.h"
#include "support/RoomdProcess.h"
#include "support/TestRoomClient.h"

namespace brawler::test {
namespace {

using net::CreationArgs;
using net::kViewBlock;

// How long anything may take before the test gives up on it: only a fault, never a busy
// machine, should run into it.
constexpr double kPatience = 60.0;

class RoomServerTest : public ::testing::Test {
  protected:
    // A server (with extra arguments) and n members connected to it.
    void serve(const std::vector<std::string>& args = {}) { ASSERT_TRUE(server.start(args)); }
    TestRoomClient& member(const std::string& nick, const std::string& version = "1") {
        clients.push_back(std::make_unique<TestRoomClient>(nick));
        TestRoomClient* me = clients.back().get();
        me->alsoPump = [this, me] {
            for (TestRoomClient* c : keepAlive)
                if (c != me) c->client.poll(0);
        };
        EXPECT_TRUE(clients.back()->connect(server.port(), version)) << nick;
        return *clients.back();
    }
    // n members in one room of maxPlayers: the first creates it, the others join at random.
    std::vector<TestRoomClient*> room(int n, int maxPlayers = 4) {
        std::vector<TestRoomClient*> out;
        for (int i = 0; i < n; ++i) {
            TestRoomClient& c = member("m" + std::to_string(i + 1));
            auto j = i == 0 ? c.createRoom(maxPlayers) : c.joinRandom();
            EXPECT_TRUE(j && j->kind == "Joined") << i;
            out.push_back(&c);
        }
        everyone = out;
        // Each has heard the ones that came after it.
        EXPECT_TRUE(until([&] {
            for (int i = 0; i < n; ++i)
                if (out[i]->all("PlayerEntered").size() < static_cast<std::size_t>(n - 1 - i))
                    return false;
            return true;
        }));
        return out;
    }
    void settle(double seconds) {
        pumpAll(
            everyone, [] { return false; }, seconds);
    }
    bool until(const std::function<bool()>& pred, double seconds = kPatience) {
        return pumpAll(everyone, pred, seconds);
    }
    // A call from `from` that the others hear after everything the server took in before it:
    // once it is there, whatever else was coming to them has come.
    void barrier(TestRoomClient& from) {
        const int n = ++barriers;
        from.client.call(7, "Barrier", wire::Target_Others, net::Json::array({n}));
        EXPECT_TRUE(until([&] {
            for (TestRoomClient* c : everyone)
                if (c != &from && calls(*c, from.member(), "Barrier").size() < std::size_t(n))
                    return false;
            return true;
        }));
    }
    // The calls c heard from sender, of one method or (empty) of all but the barriers.
    static std::vector<Heard> calls(const TestRoomClient& c, int sender,
                                    const std::string& method = "") {
        std::vector<Heard> out;
        for (const Heard& h : c.all("Call"))
            if (h.sender == sender && (method.empty() ? h.text != "Barrier" : h.text == method))
                out.push_back(h);
        return out;
    }
    // A server that holds a dropped member's seat for `window` seconds and a room of two whose
    // second member goes without a word, as a crashed game: its room and token. The first is
    // served while newcomers wait, so that only the crashed one is dropped.
    std::pair<std::string, net::RejoinToken> secondMemberCrashes(const std::string& window) {
        serve({"--idle-timeout", "3", "--rejoin-window", window});
        auto m = room(2, 2);
        keepAlive = {m[0]};
        m[1]->client.abandon();
        return {m[1]->room(), m[1]->token()};
    }
    static int view(const TestRoomClient& c, int n) { return c.member() * kViewBlock + n; }

    RoomdProcess server;
    std::vector<std::unique_ptr<TestRoomClient>> clients;
    std::vector<TestRoomClient*> everyone;
    // Members that are served while any other waits, so that none is dropped as silent.
    std::vector<TestRoomClient*> keepAlive;
    int barriers = 0;
};

TEST_F(RoomServerTest, RandomJoinCreatesWhenNoneIsOpenJoinsWhenOneIsAndNeverAFullOne) {
    serve();
    TestRoomClient& a = member("Ana");
    auto first = a.joinRandom();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, "JoinRandomFailed");
    EXPECT_NE(first->code, 0);
    auto created = a.createRoom(2);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->member, 1);
    EXPECT_EQ(created->host, 1);
    EXPECT_EQ(created->code, 1);  // members in the room: just the creator
    EXPECT_TRUE(server.waitForLog("room " + a.room() + " created"));

    TestRoomClient& b = member("Budi");
    auto joined = b.joinRandom();
    ASSERT_TRUE(joined && joined->kind == "Joined");
    EXPECT_EQ(b.room(), a.room());
    EXPECT_EQ(joined->member, 2);
    EXPECT_EQ(joined->host, 1);
    EXPECT_EQ(joined->code, 2);
    auto entered = a.waitForKind("PlayerEntered");
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->member, 2);
    EXPECT_EQ(entered->text, "Budi");

    TestRoomClient& c = member("Citra");
    auto full = c.joinRandom();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->kind, "JoinRandomFailed");
    EXPECT_TRUE(server.waitForLog("member 2 (Budi) joined"));
}

TEST_F(RoomServerTest, ADifferentGameVersionNeverMeets) {
    serve();
    TestRoomClient& a = member("a", "1");
    ASSERT_TRUE(a.createRoom(4));
    TestRoomClient& b = member("b", "2");
    auto j = b.joinRandom();
    ASSERT_TRUE(j);
    EXPECT_EQ(j->kind, "JoinRandomFailed");
    TestRoomClient& c = member("c", "1");
    auto same = c.joinRandom();
    ASSERT_TRUE(same);
    EXPECT_EQ(same->kind, "Joined");
}

TEST_F(RoomServerTest, CallsToAllAndToOthersArriveInSendOrderExactlyOnceWithTheSenderStamped) {
    serve();
    auto m = room(3);
    const int target = 7;  // a scene object's view
    for (int i = 0; i < 200; ++i)
        m[0]->client.call(target, "SetIsKnock", i % 2 ? wire::Target_All : wire::Target_Others,
                          net::Json::array({i}));
    ASSERT_TRUE(
        until([&] { return m[1]->all("Call").size() >= 200 && m[2]->all("Call").size() >= 200; }));
    barrier(*m[1]);
    for (TestRoomClient* c : {m[1], m[2]}) {
        const auto calls = c->all("Call");
        ASSERT_EQ(calls.size() - this->calls(*c, m[1]->member(), "Barrier").size(), 200u);
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(calls[static_cast<std::size_t>(i)].values, net::Json::array({i}));
            EXPECT_EQ(calls[static_cast<std::size_t>(i)].sender, m[0]->member());
        }
    }
    EXPECT_TRUE(calls(*m[0], m[0]->member()).empty());  // the sender ran its own copy already
}

TEST_F(RoomServerTest, StreamsArriveInOrderAndLateOrDuplicateFramesAreDropped) {
    serve();
    auto m = room(2);
    const int v = view(*m[0], 1);
    m[0]->client.create({v, "Player", {}, identityQuat(), 0, {}});
    ASSERT_TRUE(m[1]->waitForKind("Create"));
    const std::uint32_t order[] = {1, 2, 3, 5, 4, 5, 6, 2, 7};
    for (std::uint32_t seq : order) {
        m[0]->client.stream(v, seq, net::Json::array({static_cast<double>(seq), 100.0}));
        settle(0.02);
    }
    ASSERT_TRUE(
        until([&] { return !m[1]->all("Stream").empty() && m[1]->all("Stream").back().seq == 7; }));
    std::vector<std::uint32_t> got;
    for (const Heard& h : m[1]->all("Stream")) {
        got.push_back(h.seq);
        EXPECT_EQ(h.values, net::Json::array({static_cast<double>(h.seq), 100.0}));
        EXPECT_EQ(h.sender, m[0]->member());
    }
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_GT(got[i], got[i - 1]);
    EXPECT_EQ(got.back(), 7u);
    // The scene's objects are the host's to stream: from another member (say, the host until a
    // lower number rejoined) the batch is not relayed, and the member stays.
    m[1]->client.stream(5, 1, net::Json::array({1.0}));
    m[1]->client.stream(view(*m[1], 1), 2, net::Json::array({2.0}));  // its own: relayed
    ASSERT_TRUE(until([&] { return m[0]->last("Stream") && m[0]->last("Stream")->seq == 2; }));
    EXPECT_EQ(m[0]->all("Stream").size(), 1u);
    EXPECT_FALSE(m[1]->disconnected());
}

TEST_F(RoomServerTest, ALateJoinerGetsEveryCachedCreationAndNoneOfTheRemovedOnes) {
    serve();
    auto m = room(2);
    for (int i = 1; i <= 4; ++i)
        m[i % 2]->client.create({view(*m[i % 2], i),
                                 "Musuh",
                                 {float(i), 0, 0},
                                 identityQuat(),
                                 0,
                                 net::Json::array({"x", i})});
    ASSERT_TRUE(
        until([&] { return m[0]->all("Create").size() == 2 && m[1]->all("Create").size() == 2; }));
    m[1]->client.removeObjects(view(*m[1], 1));  // one of member 2's
    m[0]->client.removeObjects(0);               // all of member 1's
    ASSERT_TRUE(until([&] {
        return !m[0]->all("RemoveObjects").empty() && !m[1]->all("RemoveObjects").empty();
    }));
    TestRoomClient& late = member("late");
    ASSERT_TRUE(late.joinRandom());
    everyone.push_back(&late);
    ASSERT_TRUE(until([&] { return m[0]->last("PlayerEntered")->member == late.member(); }));
    barrier(*m[0]);  // the cached creations come with the joining, before anything later
    const auto created = late.all("Create");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].viewId, view(*m[1], 3));
    EXPECT_EQ(created[0].member, m[1]->member());  // the owner, stamped by the server
    EXPECT_EQ(created[0].text, "Musuh");
    EXPECT_EQ(created[0].values, net::Json::array({"x", 3}));
}

TEST_F(RoomServerTest, TheHostsSceneLoadIsFollowedANonHostsIsNotAndJoinersGetTheHostsScene) {
    serve();
    auto m = room(2);
    m[1]->client.loadScene("menu");  // a non-host: its own scene only
    m[0]->client.loadScene("mabar");
    auto load = m[1]->waitForKind("LoadScene");
    ASSERT_TRUE(load);
    EXPECT_EQ(load->text, "mabar");
    barrier(*m[1]);
    EXPECT_TRUE(m[0]->all("LoadScene").empty());
    TestRoomClient& late = member("late");
    auto j = late.joinRandom();
    ASSERT_TRUE(j && j->kind == "Joined");
    EXPECT_EQ(j->text, "mabar");
}

TEST_F(RoomServerTest, HostMigratesToTheLowestMemberNumberWhenTheHostLeaves) {
    serve();
    auto m = room(3);
    m[0]->client.leave();
    ASSERT_TRUE(m[0]->waitForKind("LeftRoom"));
    for (TestRoomClient* c : {m[1], m[2]}) {
        ASSERT_TRUE(c->waitFor([&] { return c->last("PlayerLeft").has_value(); }));
        auto host = c->last("HostChanged");
        ASSERT_TRUE(host);
        EXPECT_EQ(host->host, 2);
        EXPECT_EQ(c->last("PlayerLeft")->text, "left");
        EXPECT_EQ(c->last("PlayerLeft")->member, 1);
    }
    // The room goes on with its new host: member 3 hears member 2's load.
    m[1]->client.loadScene("mabar");
    EXPECT_TRUE(m[2]->waitForKind("LoadScene"));
}

TEST_F(RoomServerTest, AKilledMemberIsDroppedWithinTheIdleTimeoutAndItsObjectsAreRemoved) {
    serve({"--idle-timeout", "3"});
    auto m = room(1);
    pid_t child = fork();
    if (child == 0) {
        TestRoomClient c("doomed");
        if (!c.connect(server.port()) || !c.joinRandom()) _exit(1);
        c.client.create({c.member() * kViewBlock + 1, "Player", {}, identityQuat(), 0, {}});
        while (true) c.pump(10);
    }
    ASSERT_TRUE(m[0]->waitForKind("Create"));
    const int lost = m[0]->last("Create")->member;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    auto left = m[0]->waitForKind("PlayerLeft");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->member, lost);
    EXPECT_EQ(left->text, "timed out");
    auto removed = m[0]->last("RemoveObjects");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->member, lost);
    EXPECT_EQ(removed->viewId, 0);
    EXPECT_TRUE(server.waitForLog("member 2 (doomed) dropped: timed out"));
    // The server's own account: it heard nothing for the idle time and let no more go by than
    // its timer's step (ENet alone took up to twice the idle time).
    const std::string& out = server.output();
    const auto at = out.find("nothing heard for ");
    ASSERT_NE(at, std::string::npos) << out;
    const double silent = std::stod(out.substr(at + 18));
    EXPECT_GE(silent, 3.0);
    EXPECT_LT(silent, 3.5);
}

// The window is far longer than the test: the seat is surely held throughout.
TEST_F(RoomServerTest, ADroppedMemberRejoinsItsHeldSeatWithItsTokenAndOnlyWithIt) {
    const auto [roomName, token] = secondMemberCrashes("600");
    TestRoomClient& first = *everyone[0];
    ASSERT_TRUE(first.waitForKind("PlayerLeft"));
    // The seat is held: the room stays full.
    TestRoomClient& other = member("other");
    auto full = other.joinRandom();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->kind, "JoinRandomFailed");

    // The first is served while the others wait: what it hears is counted from here.
    auto heard = [&](const char* kind, std::size_t n) {
        return first.waitFor([&] { return first.all(kind).size() >= n; });
    };
    const std::size_t entries = first.all("PlayerEntered").size();
    const std::size_t departures = first.all("PlayerLeft").size();
    TestRoomClient& back = member("back");
    net::RejoinToken wrong = token;
    wrong[15] ^= 1;
    back.client.rejoin(roomName, 2, wrong);  // a token one bit off is refused
    ASSERT_TRUE(back.waitForKind("RejoinFailed"));
    back.client.rejoin(roomName, 1, token);  // it is member 2's, not member 1's
    ASSERT_TRUE(back.waitForKind("RejoinFailed"));
    back.client.rejoin("room-999", 2, token);  // nor another room's
    ASSERT_TRUE(back.waitForKind("RejoinFailed"));
    EXPECT_FALSE(first.disconnected());
    back.client.rejoin(roomName, 2, token);
    auto again = back.waitForKind("Joined");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->member, 2);
    ASSERT_TRUE(heard("PlayerEntered", entries + 1));
    EXPECT_EQ(first.last("PlayerEntered")->member, 2);

    // Dropped again: the seat is held again.
    back.client.abandon();
    ASSERT_TRUE(heard("PlayerLeft", departures + 1));
    auto stillFull = member("another").joinRandom();
    ASSERT_TRUE(stillFull);
    EXPECT_EQ(stillFull->kind, "JoinRandomFailed");
}

TEST_F(RoomServerTest, PastTheRejoinWindowTheSeatIsGivenUpAndItsTokenRefused) {
    const auto [roomName, token] = secondMemberCrashes("1");
    everyone.resize(1);
    ASSERT_TRUE(until([&] { return server.logged("seat of member 2 is given up"); }));
    TestRoomClient& late = member("late");
    late.client.rejoin(roomName, 2, token);
    EXPECT_TRUE(late.waitForKind("RejoinFailed"));
    auto joined = member("new").joinRandom();  // the seat is free again
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->kind, "Joined");
}

// Each bad peer is dropped with its cause; the room and the others carry on.
TEST_F(RoomServerTest, BadPeersAreDroppedWithTheirCauseAndTheRoomCarriesOn) {
    struct Case {
        const char* name;
        std::function<void(TestRoomClient& bad, TestRoomClient& good)> act;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"streams an object it does not own",
         [](TestRoomClient& bad, TestRoomClient& good) {
             bad.client.stream(good.member() * kViewBlock + 1, 1, net::Json::array({1.0}));
         },
         "it does not own"},
        {"hides another's object behind its own in one batch",
         [](TestRoomClient& bad, TestRoomClient& good) {
             std::vector<std::uint8_t> frames;
             std::string error;
             const int own = bad.member() * kViewBlock + 1;
             net::packFrame(frames, 0, own, {net::Json(1.0)}, error);
             net::packFrame(frames, own, good.member() * kViewBlock + 1, {net::Json(2.0)}, error);
             bad.client.streamBatch(1, frames);
         },
         "it does not own"},
        {"streams view id 0",
         [](TestRoomClient& bad, TestRoomClient&) {
             bad.client.stream(0, 1, net::Json::array({1.0}));
         },
         "streams view id 0"},
        {"sends malformed stream frames",
         [](TestRoomClient& bad, TestRoomClient&) {
             bad.client.streamBatch(1, {0x02, 0x05, 0x03});  // five values, one begun
         },
         "malformed stream frames"},
        {"removes another member's objects",
         [](TestRoomClient& bad, TestRoomClient& good) {
             bad.client.removeObjects(good.member() * kViewBlock + 1);
         },
         "it does not own"},
        {"creates in another member's range",
         [](TestRoomClient& bad, TestRoomClient& good) {
             bad.client.create(
                 {good.member() * kViewBlock + 9, "Musuh", {}, identityQuat(), 0, {}});
         },
         "outside its own range"},
        {"floods above the rate limit",
         [](TestRoomClient& bad, TestRoomClient&) {
             for (int i = 0; i < 400; ++i)
                 bad.client.call(7, "LightHitTrigger", wire::Target_Others, net::Json::array());
         },
         "over the rate limit"},
        {"sends a malformed buffer",
         [](TestRoomClient& bad, TestRoomClient&) {
             const std::uint8_t junk[] = {12, 0, 0, 0, 8, 0, 12, 0, 4, 0, 8, 0, 255, 255};
             bad.client.sendRaw(junk, sizeof junk, true);
         },
         "malformed message"},
        {"sends more than 16 KiB",
         [](TestRoomClient& bad, TestRoomClient&) {
             std::vector<std::uint8_t> big(20000, 7);
             bad.client.host()->enet->maximumPacketSize = big.size();  // its own side lets it go
             bad.client.sendRaw(big.data(), big.size(), true);
         },
         "bytes (limit 16384)"},
        {"sends more than ENet takes in (32 KiB)",
         [](TestRoomClient& bad, TestRoomClient&) {
             std::vector<std::uint8_t> big(40000, 7);
             bad.client.host()->enet->maximumPacketSize = big.size();
             bad.client.sendRaw(big.data(), big.size(), true);
         },
         "message of 40000 bytes (limit 16384)"},
        {"fills the room's cache past its share",
         [](TestRoomClient& bad, TestRoomClient&) {
             const net::Json data = net::Json::array({std::string(12000, 'x')});
             for (int i = 1; i <= 3; ++i)
                 bad.client.create(
                     {bad.member() * kViewBlock + i, "Musuh", {}, identityQuat(), 0, data});
         },
         "networked objects would take more than 32768 bytes"},
    };
    serve({"--rate-messages", "300"});
    TestRoomClient& good = member("good");
    ASSERT_TRUE(good.createRoom(4));
    TestRoomClient& witness = member("witness");
    ASSERT_TRUE(witness.joinRandom());
    good.client.create({good.member() * kViewBlock + 1, "Player", {}, identityQuat(), 0, {}});
    everyone = {&good, &witness};
    ASSERT_TRUE(until([&] { return !witness.all("Create").empty(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoomClient& bad = member("bad");
        ASSERT_TRUE(bad.joinRandom());
        everyone = {&good, &witness, &bad};
        ASSERT_TRUE(until([&] {
            auto g = good.last("PlayerEntered"), w = witness.last("PlayerEntered");
            return g && w && g->member == bad.member() && w->member == bad.member();
        }));
        c.act(bad, good);
        ASSERT_TRUE(until([&] { return bad.disconnected(); }));
        EXPECT_NE(bad.last("Disconnected")->text.find(c.cause), std::string::npos)
            << bad.last("Disconnected")->text;
        ASSERT_TRUE(until([&] {
            auto l = good.last("PlayerLeft");
            return l && l->member == bad.member();
        }));
        EXPECT_NE(good.last("PlayerLeft")->text.find(c.cause), std::string::npos);
        EXPECT_TRUE(server.waitForLog(std::string("dropped: ")));
        // The room carries on: a call still goes from good to witness.
        const std::size_t before = witness.all("Call").size();
        good.client.call(good.member() * kViewBlock + 1, "SetIsTriggered", wire::Target_All,
                         net::Json::array({true}));
        ASSERT_TRUE(until([&] { return witness.all("Call").size() == before + 1; }));
        EXPECT_FALSE(good.disconnected());
        EXPECT_FALSE(witness.disconnected());
    }
}

// A room's cache at its caps (four members at their share) goes to a joiner that does not read
// for a while, with a short send queue: the replay is the room's, the joiner is not too slow.
TEST_F(RoomServerTest, ALateJoinerGetsAFullCacheAndIsNeverDroppedForIt) {
    serve({"--max-queued", "16", "--max-members", "5"});
    auto m = room(4, 5);
    const net::Json data = net::Json::array({std::string(900, 'c')});
    for (TestRoomClient* c : m)
        for (int i = 1; i <= 30; ++i) {
            c->client.create({view(*c, i), "Musuh", {}, identityQuat(), 0, data});
            settle(0.005);
        }
    ASSERT_TRUE(until([&] {
        for (TestRoomClient* c : m)
            if (c->all("Create").size() < 90) return false;
        return true;
    }));
    for (TestRoomClient* c : m) EXPECT_FALSE(c->disconnected());
    TestRoomClient& late = member("late");
    late.client.joinRandom();
    settle(0.5);  // the others are served; the joiner reads nothing meanwhile
    everyone.push_back(&late);
    ASSERT_TRUE(until([&] { return late.all("Create").size() == 120 || late.disconnected(); }));
    EXPECT_FALSE(late.disconnected()) << late.last("Disconnected")->text;
    barrier(*m[0]);
    EXPECT_EQ(late.all("Create").size(), 120u);
    EXPECT_FALSE(m[0]->last("PlayerLeft").has_value());
}

TEST_F(RoomServerTest, AMemberThatStopsReadingIsDroppedOnceTooMuchWaitsForIt) {
    serve({"--rate-messages", "5000", "--max-queued", "200", "--idle-timeout", "600"});
    auto m = room(3);
    // Member 2 stops reading (and acknowledging); member 1 goes on calling.
    const std::vector<TestRoomClient*> live = {m[0], m[2]};
    for (int i = 0; i < 600; ++i) {
        m[0]->client.call(7, "LightHitTrigger", wire::Target_Others, net::Json::array());
        if (i % 50 == 0)
            pumpAll(
                live, [] { return false; }, 0.05);
    }
    ASSERT_TRUE(pumpAll(
        live,
        [&] {
            auto l = m[0]->last("PlayerLeft");
            return l && l->member == 2;
        },
        kPatience));
    EXPECT_NE(m[0]->last("PlayerLeft")->text.find("too slow"), std::string::npos);
    EXPECT_TRUE(pumpAll(
        live, [&] { return m[2]->all("Call").size() == 600; }, kPatience));
    EXPECT_FALSE(m[0]->disconnected());
}

// A member whose game restarted comes back with its token before the server noticed the old
// connection go: it gets its seat, and the old connection is ended for it.
TEST_F(RoomServerTest, ARejoinBeforeTheDropIsNoticedTakesTheSeatAndEndsTheOldConnection) {
    serve({"--idle-timeout", "600"});
    auto m = room(2, 2);
    const std::string roomName = m[1]->room();
    const net::RejoinToken token = m[1]->token();
    m[1]->client.abandon();
    keepAlive = {m[0]};
    TestRoomClient& back = member("back");
    back.client.rejoin(roomName, 2, token);
    auto again = back.waitForKind("Joined");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->member, 2);
    everyone = {m[0], &back};
    ASSERT_TRUE(until([&] {
        auto e = m[0]->last("PlayerEntered");
        return e && e->member == 2 && m[0]->all("PlayerEntered").size() == 2;
    }));
    ASSERT_TRUE(m[0]->last("PlayerLeft"));
    EXPECT_EQ(m[0]->last("PlayerLeft")->member, 2);
    EXPECT_EQ(m[0]->last("PlayerLeft")->text, "reconnected");
    EXPECT_TRUE(server.waitForLog("member 2 (m2) dropped: back on a new connection"));
    // The room goes on with the member on its new connection.
    m[0]->client.call(7, "SetIsKnock", wire::Target_Others, net::Json::array({1}));
    ASSERT_TRUE(until([&] { return !back.all("Call").empty(); }));
    EXPECT_FALSE(back.disconnected());
}

// Strangers from one address open connections as fast as they go and never say hello; a
// player from elsewhere still gets in. The server has twenty slots.
TEST_F(RoomServerTest, AConnectFloodFromOneAddressLeavesRoomForAPlayer) {
    serve({"--max-rooms", "1", "--max-members", "4"});
    ENetAddress from{};
    enet_address_set_host(&from, "127.0.0.2");
    ENetHost* flood = enet_host_create(&from, 64, net::kChannelCount, 0, 0);
    ASSERT_NE(flood, nullptr);
    std::unique_ptr<ENetHost, void (*)(ENetHost*)> owned(flood, enet_host_destroy);
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = server.port();
    int connected = 0;
    auto pumpFlood = [&] {
        for (std::size_t i = 0; i < flood->peerCount; ++i)
            if (flood->peers[i].state == ENET_PEER_STATE_DISCONNECTED)
                enet_host_connect(flood, &to, net::kChannelCount, 0);
        ENetEvent e;
        while (enet_host_service(flood, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) ++connected;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
    };
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500)) {
        pumpFlood();
        usleep(1000);
    }
    EXPECT_GT(connected, 0);  // the flood did get connections
    TestRoomClient player("player");
    player.alsoPump = pumpFlood;
    ASSERT_TRUE(player.connect(server.port()));
    auto joined = player.createRoom(4);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->kind, "Joined");
}

// Polls a bare client until pred holds, for as long as a busy machine may need.
void pollUntil(net::RoomClient& client, const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
    while (!pred() && std::chrono::steady_clock::now() < end) client.poll(10);
}

TEST_F(RoomServerTest, AnOtherProtocolOrNoHelloIsRefusedWithACause) {
    serve({"--handshake-timeout", "1"});
    TestRoomClient& old = member("old");  // a proper hello first, then a raw one would be late
    (void)old;
    // A peer that says hello with another protocol number.
    net::RoomClient raw;
    std::string cause, error;
    raw.onDisconnected = [&](const std::string& c) { cause = c; };
    raw.onConnected = [&] {
        flatbuffers::FlatBufferBuilder b;
        net::finishMessage(b, wire::CreateHello(b, net::kProtocolNumber + 1, b.CreateString("1"),
                                                b.CreateString("x")));
        raw.sendRaw(b.GetBufferPointer(), b.GetSize(), true);
    };
    ASSERT_TRUE(raw.connect("127.0.0.1", server.port(), error));
    pollUntil(raw, [&] { return !cause.empty(); });
    EXPECT_NE(cause.find("room protocol"), std::string::npos) << cause;

    // A peer that never says hello.
    net::RoomClient silent;
    std::string silentCause;
    silent.onDisconnected = [&](const std::string& c) { silentCause = c; };
    ASSERT_TRUE(silent.connect("127.0.0.1", server.port(), error));
    pollUntil(silent, [&] { return !silentCause.empty(); });
    EXPECT_NE(silentCause.find("no hello"), std::string::npos) << silentCause;
}

TEST_F(RoomServerTest, NamesThatAreNotUtf8OrHoldControlCharactersAreRefusedWithACause) {
    serve();
    // At hello: a nickname or game version that would reach every member's log and screen.
    struct Hello {
        const char* name;
        std::string version, nickname;
        const char* cause;
    };
    const std::vector<Hello> hellos = {
        {"a nickname that forges a log line", "1",
         "Budi\n2024-01-01 00:00:00 brawler-roomd: room room-9 closed",
         "the nickname holds a control character (\\u000a at 4)"},
        {"a nickname that is not UTF-8", "1",
         "\xFF\xFE"
         "Budi",
         "the nickname is not valid UTF-8 (byte \\xFF at 0)"},
        {"a nickname with an escape sequence", "1", "\x1b[2J", "the nickname holds a control"},
        {"a game version that is not UTF-8", "1\xC0", "Budi",
         "the game version is not valid UTF-8"},
    };
    for (const Hello& h : hellos) {
        SCOPED_TRACE(h.name);
        net::RoomClient raw;
        std::string cause, error;
        raw.onDisconnected = [&](const std::string& c) { cause = c; };
        raw.onConnected = [&] { raw.hello(h.version, h.nickname); };
        ASSERT_TRUE(raw.connect("127.0.0.1", server.port(), error));
        pollUntil(raw, [&] { return !cause.empty(); });
        EXPECT_NE(cause.find(h.cause), std::string::npos) << cause;
        EXPECT_TRUE(server.waitForLog(h.cause));
    }
    // In a room: a method, template or scene name is relayed to everyone, so the sender goes.
    struct InRoom {
        const char* name;
        std::function<void(TestRoomClient& bad)> act;
        const char* cause;
    };
    const std::vector<InRoom> inRoom = {
        {"a method name that is not UTF-8",
         [](TestRoomClient& bad) {
             bad.client.call(7, "\xFF\xFESetIsKnock", wire::Target_Others,
                             net::Json::array({true}));
         },
         "the method name is not valid UTF-8 (byte \\xFF at 0)"},
        {"a method name with a newline",
         [](TestRoomClient& bad) {
             bad.client.call(7, "SetIsKnock\nx", wire::Target_Others, net::Json::array({true}));
         },
         "the method name holds a control character"},
        {"a template name with a control character",
         [](TestRoomClient& bad) {
             bad.client.create(
                 {bad.member() * kViewBlock + 1, "Grunt\r", {}, identityQuat(), 0, {}});
         },
         "the template name holds a control character (\\u000d at 5)"},
        {"a scene name that is not UTF-8",
         [](TestRoomClient& bad) { bad.client.loadScene("mabar\xE2\x82"); },
         "the scene name is not valid UTF-8"},
    };
    TestRoomClient& good = member("good");
    ASSERT_TRUE(good.createRoom(4));
    for (const InRoom& c : inRoom) {
        SCOPED_TRACE(c.name);
        TestRoomClient& bad = member("bad");
        ASSERT_TRUE(bad.joinRandom());
        everyone = {&good, &bad};
        c.act(bad);
        ASSERT_TRUE(until([&] { return bad.disconnected(); }));
        EXPECT_NE(bad.last("Disconnected")->text.find(c.cause), std::string::npos)
            << bad.last("Disconnected")->text;
        ASSERT_TRUE(until([&] {
            auto l = good.last("PlayerLeft");
            return l && l->member == bad.member();
        }));
        EXPECT_TRUE(good.all("Call").empty());
        EXPECT_TRUE(good.all("Create").empty());
        EXPECT_TRUE(good.all("LoadScene").empty());
    }
    // Nothing a peer sent became a line of the server's own.
    server.logged("");
    std::istringstream out(server.output());
    for (std::string line; std::getline(out, line);) {
        EXPECT_EQ(line.find("room room-9 closed"), std::string::npos) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    }
    EXPECT_FALSE(good.disconnected());
}

TEST_F(RoomServerTest, SigtermTellsTheMembersAndStopsCleanly) {
    serve();
    auto m = room(2);
    server.signal(SIGTERM);
    ASSERT_TRUE(until([&] { return m[0]->disconnected() && m[1]->disconnected(); }));
    for (TestRoomClient* c : m)
        EXPECT_NE(c->last("Disconnected")->text.find("stopping"), std::string::npos);
    EXPECT_EQ(server.wait(), 0);
    EXPECT_NE(server.output().find("room " + m[0]->room() + " closed"), std::string::npos);
    EXPECT_NE(server.output().find("stopped"), std::string::npos);
}

TEST(RoomdCommandLine, HelpAndBadArguments) {
    const std::string bin = BRAWLER_ROOMD;
    EXPECT_EQ(std::system((bin + " --help >/dev/null").c_str()), 0);
    const int bad = std::system((bin + " --max-members 0 >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(bad), 2);
    const int badBind = std::system((bin + " --bind 10.255.255.254 >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(badBind), 1);
}

}  // namespace
}  // namespace brawler::test
