// The game's own room service against a fleet: pointed at one server, it reaches rooms on all
// of them, and what the game hears is what it hears from a single server.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>

#include "platform/net/NetworkRoomService.h"
#include "support/RedisProcess.h"
#include "support/RoomPlayer.h"
#include "support/RoomdProcess.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

// What a game's launcher is told of its room: the connection, the random join's answer, the
// join, a disconnection (the members' comings and goings aside).
std::vector<std::string> launcherEvents(const RoomEvents& e) {
    std::vector<std::string> out;
    for (const std::string& s : e.seen)
        if (s.rfind("entered:", 0) != 0 && s.rfind("left:", 0) != 0 && s.rfind("host:", 0) != 0)
            out.push_back(s);
    return out;
}

class FleetGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_TRUE(redis.start(dir.string()));
        const std::string secret = (dir / "secret").string();
        std::ofstream(secret) << "the fleet's own secret for tests\n";
        for (RoomdProcess* s : {&x, &y}) {
            ASSERT_TRUE(s->start({"--directory", redis.url(), "--secret-file", secret}));
            ASSERT_TRUE(s->waitForLog("in the room directory as "));
        }
    }
    // Frames on every game until pred holds (or a minute: only a fault runs into it).
    bool frames(const std::function<bool()>& pred) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            for (auto& g : games) g->tw.frames(1);
        }
        return true;
    }
    // As the launcher does: connect, a random room, a new one of four when none has space.
    RoomPlayer& play(RoomdProcess& at, const std::string& nick) {
        games.push_back(std::make_unique<RoomPlayer>(at.port(), nick));
        RoomPlayer& g = *games.back();
        g.room->connect();
        EXPECT_TRUE(frames([&] { return g.events.seen.size() == 1; }));
        g.room->joinRandomRoom();
        EXPECT_TRUE(frames([&] { return g.events.seen.size() == 2; }));
        if (g.events.seen.back() == "randomFailed") {
            g.room->createRoom({4, true, true});
            EXPECT_TRUE(frames([&] { return g.events.seen.size() == 3; }));
        }
        return g;
    }
    static std::string idOf(RoomdProcess& s) {
        const auto at = s.output().find("in the room directory as ") + 25;
        return s.output().substr(at, 16);
    }

    TempDir dir{"fleet-game"};
    RedisProcess redis;
    RoomdProcess x, y;
    std::vector<std::unique_ptr<RoomPlayer>> games;
};

// Five games all given server x: four meet in a room there, the fifth's new room goes to y (the
// less loaded), and each heard only connected, the random join's answer and joined.
TEST_F(FleetGameTest, GamesGivenOneServerJoinRoomsOnAllOfItsFleet) {
    for (int i = 0; i < 5; ++i) play(x, "p" + std::to_string(i));
    for (int i = 0; i < 5; ++i) {
        const RoomEvents& e = games[static_cast<std::size_t>(i)]->events;
        const std::vector<std::string> expected =
            i == 0 || i == 4 ? std::vector<std::string>{"connected", "randomFailed", "joined"}
                             : std::vector<std::string>{"connected", "joined"};
        EXPECT_EQ(launcherEvents(e), expected) << "game " << i;
    }
    ASSERT_TRUE(frames([&] { return games[0]->room->playerCount() == 4; }));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(games[static_cast<std::size_t>(i)]->room->roomName(), games[0]->room->roomName());
    EXPECT_NE(games[0]->room->roomName().find(idOf(x)), std::string::npos);
    EXPECT_NE(games[4]->room->roomName().find(idOf(y)), std::string::npos)
        << games[4]->room->roomName();
    EXPECT_EQ(games[4]->room->playerCount(), 1);
    EXPECT_TRUE(games[4]->room->isHost());
}

}  // namespace
}  // namespace brawler::test
