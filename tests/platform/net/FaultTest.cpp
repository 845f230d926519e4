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

}  // namespace
}  // namespace brawler::test
