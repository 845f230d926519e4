// The room server core in this process, its members behind a lossy, delaying, reordering link.
#include <gtest/gtest.h>

#include <memory>

#include "platform/net/Enet.h"
#include "platform/net/RoomServer.h"
#include "support/FaultyLink.h"
#include "support/TestRoomClient.h"

namespace brawler::test {
namespace {

TEST(RoomFaults, TwentyPercentLossWithDelayKeepsReliableMessagesCompleteAndInOrder) {
    net::ServerOptions o;
    o.port = 0;
    o.idleSeconds = 60.0;  // a lossy link must not be taken for a dead one here
    net::RoomServer server(o);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    TestRoomClient a("a"), b("b");
    std::vector<std::unique_ptr<FaultyLink>> links;  // after the clients: goes before their hosts
    for (TestRoomClient* c : {&a, &b}) {
        c->alsoPump = [&] {
            server.service(0);
            for (auto& l : links) l->pump();
        };
        c->client.setIdleTimeout(60.0);
        ASSERT_TRUE(c->connect(server.port()));
    }
    // Every direction lossy from here: server to members and members to server.
    links.push_back(std::make_unique<FaultyLink>(server.host()->enet, 0.2, 0.1, 0.05, 11));
    links.push_back(std::make_unique<FaultyLink>(a.client.host()->enet, 0.2, 0.1, 0.05, 12));
    links.push_back(std::make_unique<FaultyLink>(b.client.host()->enet, 0.2, 0.1, 0.05, 13));
    ASSERT_TRUE(a.createRoom(4));
    ASSERT_TRUE(b.joinRandom());
    const int view = a.member() * net::kViewBlock + 1;
    a.client.create({view, "Player", {}, identityQuat(), 0, {}});

    constexpr int kCalls = 300;
    std::uint32_t seq = 0;
    for (int i = 0; i < kCalls; ++i) {
        a.client.call(view, "SetIsKnock", i % 3 ? wire::Target_All : wire::Target_Others,
                      net::Json::array({i}));
        if (i % 10 == 0) a.client.stream(view, ++seq, net::Json::array({double(i)}));
        pumpAll(
            {&a, &b}, [] { return false; }, 0.003);
    }
    ASSERT_TRUE(pumpAll(
        {&a, &b}, [&] { return b.all("Call").size() >= kCalls; }, 30.0))
        << b.all("Call").size() << " calls arrived";
    pumpAll(
        {&a, &b}, [] { return false; }, 0.5);  // nothing more may come
    const auto calls = b.all("Call");
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(calls[static_cast<std::size_t>(i)].values, net::Json::array({i})) << i;
    std::uint32_t last = 0;
    for (const Heard& s : b.all("Stream")) {
        EXPECT_GT(s.seq, last);
        last = s.seq;
    }
    std::size_t lost = 0;
    for (auto& l : links) lost += l->dropped();
    EXPECT_GT(lost, 50u);  // the link did lose datagrams
    EXPECT_TRUE(b.all("Create").size() == 1);
}

// The timeouts as shipped (five seconds of silence on either side), every direction losing a
// fifth of its datagrams and holding the rest for 100 ms: ENet's doubling waits between tries
// would take this link for a dead one within seconds of quiet.
TEST(RoomFaults, UnderLossAndDelayAMemberStaysConnectedAndEveryRemovalArrives) {
    net::ServerOptions o;
    o.port = 0;
    std::vector<std::string> lines;
    net::RoomServer server(o, [&](const std::string& l) { lines.push_back(l); });
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    TestRoomClient a("a"), b("b");
    std::vector<std::unique_ptr<FaultyLink>> links;
    for (TestRoomClient* c : {&a, &b}) {
        c->alsoPump = [&] {
            server.service(0);
            for (auto& l : links) l->pump();
        };
        ASSERT_TRUE(c->connect(server.port()));
    }
    links.push_back(std::make_unique<FaultyLink>(server.host()->enet, 0.2, 0.1, 0.02, 21));
    links.push_back(std::make_unique<FaultyLink>(a.client.host()->enet, 0.2, 0.1, 0.02, 22));
    links.push_back(std::make_unique<FaultyLink>(b.client.host()->enet, 0.2, 0.1, 0.02, 23));
    ASSERT_TRUE(a.createRoom(4));
    ASSERT_TRUE(b.joinRandom());
    constexpr int kObjects = 30;
    const int first = a.member() * net::kViewBlock + 1;
    for (int i = 0; i < kObjects; ++i)
        a.client.create({first + i, "Musuh", {}, identityQuat(), 0, {}});
    ASSERT_TRUE(pumpAll(
        {&a, &b}, [&] { return b.all("Create").size() == kObjects; }, 60.0));
    // Removals one by one with quiet between them, then a long quiet.
    for (int i = 0; i < kObjects; ++i) {
        a.client.removeObjects(first + i);
        pumpAll(
            {&a, &b}, [] { return false; }, 0.3);
    }
    pumpAll(
        {&a, &b}, [] { return false; }, 8.0);
    ASSERT_TRUE(pumpAll(
        {&a, &b}, [&] { return b.all("RemoveObjects").size() >= kObjects; }, 60.0));
    const auto removed = b.all("RemoveObjects");
    ASSERT_EQ(removed.size(), static_cast<std::size_t>(kObjects));
    for (int i = 0; i < kObjects; ++i)
        EXPECT_EQ(removed[static_cast<std::size_t>(i)].viewId, first + i);
    EXPECT_FALSE(a.disconnected()) << a.last("Disconnected")->text;
    EXPECT_FALSE(b.disconnected()) << b.last("Disconnected")->text;
    EXPECT_TRUE(b.all("PlayerLeft").empty());
    for (const std::string& l : lines) EXPECT_EQ(l.find("dropped"), std::string::npos) << l;
    std::size_t lost = 0;
    for (auto& l : links) lost += l->dropped();
    EXPECT_GT(lost, 50u);
}

}  // namespace
}  // namespace brawler::test
