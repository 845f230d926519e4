// The online arena with a real brawler-roomd and two to four headless game clients on
// 127.0.0.1, driven by scripts, plus a protocol-level observer in the room where the test
// needs to hear the wire. Everything waits on the wall clock with generous limits; nothing
// asserts how long anything took.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "platform/net/Wire.h"
#include "support/RoomdProcess.h"
#include "support/TestRoomClient.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;
using net::kViewBlock;
using Json = nlohmann::json;

// One headless game: its script, trace and profile in the test's folder.
struct Game {
    std::string name;
    pid_t pid = -1;
    fs::path trace;

    std::vector<Json> lines() const {
        std::vector<Json> out;
        std::ifstream in(trace);
        for (std::string l; std::getline(in, l);) {
            Json j = Json::parse(l, nullptr, false);
            if (!j.is_discarded()) out.push_back(j);  // the last line may be half written
        }
        return out;
    }
    bool logged(const std::string& text) const {
        for (const Json& j : lines())
            if (j.contains("log") && j["log"].get<std::string>().find(text) != std::string::npos)
                return true;
        return false;
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const Json& j : lines())
            if (j.contains("log") && j["log"].get<std::string>().find(text) != std::string::npos)
                ++n;
        return n;
    }
    std::vector<std::string> scenes() const {
        std::vector<std::string> out;
        for (const Json& j : lines())
            if (j.contains("scene")) out.push_back(j["scene"]);
        return out;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const Json& j : lines())
            if (j.contains("error")) out.push_back(j["error"]);
        return out;
    }
    std::vector<Json> dumps() const {
        std::vector<Json> out;
        for (const Json& j : lines())
            if (j.contains("dump")) out.push_back(j["dump"]);
        return out;
    }
};

// The networked objects of a dump: owner member -> template name -> count.
std::map<int, std::map<std::string, int>> networked(const Json& dump) {
    std::map<int, std::map<std::string, int>> out;
    for (const Json& o : dump["objects"])
        for (const Json& c : o["components"])
            if (c["type"] == "NetworkView" && c["fields"]["viewId"].get<int>() >= kViewBlock)
                ++out[c["fields"]["ownerMember"].get<int>()][o["path"].get<std::string>()];
    return out;
}
int fighters(const std::map<std::string, int>& m) {
    auto it = m.find("OnlineFighter");
    return it == m.end() ? 0 : it->second;
}
int enemies(const std::map<std::string, int>& m) {
    int n = 0;
    for (const auto& [name, k] : m)
        if (name != "OnlineFighter") n += k;
    return n;
}
std::set<int> viewIds(const Json& dump, int owner) {
    std::set<int> out;
    for (const Json& o : dump["objects"])
        for (const Json& c : o["components"])
            if (c["type"] == "NetworkView" && c["fields"]["ownerMember"] == owner &&
                c["fields"]["viewId"].get<int>() >= kViewBlock)
                out.insert(c["fields"]["viewId"].get<int>());
    return out;
}

bool waitUntil(const std::function<bool()>& pred, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

class OnlineArenaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("brawler-online-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        ASSERT_TRUE(server.start({"--idle-timeout", "2"}));
    }
    void TearDown() override {
        for (Game& g : games)
            if (g.pid > 0) kill(g.pid, SIGKILL), waitpid(g.pid, nullptr, 0);
        fs::remove_all(dir);
    }
    // Starts a headless game in the launcher that presses play at 0.5 s, with more actions.
    Game& start(const std::string& name, double seconds, const Json& actions = Json::array(),
                const std::string& scene = "Tavro-Launcher", bool autopilot = false) {
        Json script = Json::array();
        if (scene == "Tavro-Launcher") script.push_back({{"at", 0.5}, {"click", "PlayButton"}});
        for (const Json& a : actions) script.push_back(a);
        std::ofstream(dir / (name + ".json")) << script.dump();
        Game g{name, -1, dir / (name + ".jsonl")};
        std::vector<std::string> args = {BRAWLER_BINARY,
                                         "--headless",
                                         "--quiet",
                                         "--scene",
                                         scene,
                                         "--server",
                                         "127.0.0.1:" + std::to_string(server.port()),
                                         "--seconds",
                                         std::to_string(seconds),
                                         "--seed",
                                         std::to_string(games.size() + 3),
                                         "--script",
                                         (dir / (name + ".json")).string(),
                                         "--trace",
                                         g.trace.string(),
                                         "--profile",
                                         (dir / (name + ".db")).string()};
        if (autopilot) args.push_back("--autopilot");
        g.pid = fork();
        if (g.pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1), dup2(null, 2);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        games.push_back(g);
        return games.back();
    }
    // Waits for a game to end on its own; true when it exited cleanly.
    static bool finish(Game& g, double seconds = 90.0) {
        int status = 0;
        const bool done =
            waitUntil([&] { return waitpid(g.pid, &status, WNOHANG) == g.pid; }, seconds);
        if (!done) return false;
        g.pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The server's word that the room holds n members (the games' traces are written late).
    bool inRoom(int n) {
        return server.waitForLog("(" + std::to_string(n) + " in the room)", 30.0);
    }

    fs::path dir;
    RoomdProcess server;
    std::deque<Game> games;
};

TEST_F(OnlineArenaTest, TwoMembersMeetAndEachKeepsItsOwnTenEnemies) {
    // Each dumps its arena while the other is surely still there.
    Game& a = start("a", 30, Json::array({{{"at", 12.0}, {"dump", true}}}));
    ASSERT_TRUE(inRoom(1));
    Game& b = start("b", 40, Json::array({{{"at", 10.0}, {"dump", true}}}));
    ASSERT_TRUE(finish(a));
    ASSERT_TRUE(finish(b));

    // The first creates a room of four and loads the arena; its fighter, then ten enemies.
    EXPECT_TRUE(a.logged("no open room with space, creating one"));
    EXPECT_TRUE(a.logged("joined room room-1 with 1 Player(s)"));
    EXPECT_TRUE(server.waitForLog("room room-1 created (game version 1, up to 4 members)"));
    // The second joins it, sees 2 Player(s) and reaches the arena by the host's load only.
    EXPECT_TRUE(b.logged("with 2 Player(s)"));
    EXPECT_FALSE(b.logged("first in the room"));
    const auto scenes = b.scenes();
    ASSERT_GE(scenes.size(), 2u);
    for (std::size_t i = 1; i < scenes.size(); ++i) EXPECT_EQ(scenes[i], "mabar");
    // The host reloads the arena for the room when the second enters.
    EXPECT_TRUE(a.logged("entered the room"));
    EXPECT_GE(a.count("We are Instantiating LocalPlayer from mabar"), 2);
    EXPECT_TRUE(b.logged("We are Instantiating LocalPlayer from mabar"));
    // Each member sees two fighters and twenty enemies, ten owned by each.
    for (Game* g : {&a, &b}) {
        const auto dumps = g->dumps();
        ASSERT_EQ(dumps.size(), 1u) << g->name;
        const auto owners = networked(dumps[0]);
        std::string seen;
        for (const Json& j : g->lines())
            if (!j.contains("dump") && !j.contains("sound")) seen += j.dump() + "\n";
        ASSERT_EQ(owners.size(), 2u) << g->name << "\n" << seen;
        for (const auto& [owner, objects] : owners) {
            EXPECT_EQ(fighters(objects), 1) << g->name << " owner " << owner;
            EXPECT_EQ(enemies(objects), 10) << g->name << " owner " << owner;
        }
    }
    EXPECT_TRUE(a.errors().empty()) << a.errors().front();
    EXPECT_TRUE(b.errors().empty()) << b.errors().front();
}

TEST_F(OnlineArenaTest, HitsSendTheCallsInOrderToTheRightTargetsAndTheHealthIsStreamed) {
    Game& a = start("a", 40, {}, "Tavro-Launcher", true);
    ASSERT_TRUE(inRoom(1));
    Game& b = start("b", 36, {}, "Tavro-Launcher", true);
    ASSERT_TRUE(inRoom(2));
    // A member without the game listens in on the room.
    TestRoomClient ear("ear");
    ASSERT_TRUE(ear.connect(server.port()));
    auto joined = ear.joinRandom();
    ASSERT_TRUE(joined && joined->kind == "Joined");
    ear.waitFor([] { return false; }, 30.0);
    ASSERT_TRUE(finish(b));
    ASSERT_TRUE(finish(a));

    // Calls, by sender and enemy, in arrival order (which is send order).
    std::map<std::pair<int, int>, std::vector<std::string>> calls;
    for (const Heard& h : ear.all("Call")) {
        std::string c = h.text;
        if (!h.values.empty()) c += h.values[0].get<bool>() ? "(true)" : "(false)";
        calls[{h.sender, h.viewId}].push_back(c);
    }
    ASSERT_FALSE(calls.empty());
    int ownerHits = 0, guestHits = 0;
    const std::vector<std::string> heavy = {"PanggilPartikelTambahanRPC", "SetIsTriggered(true)",
                                            "SetIsKnock(true)", "KnockdownTrigger"};
    const std::vector<std::string> light = {"PanggilPartikelTambahanRPC", "LightHitTrigger",
                                            "SetIsTriggered(true)"};
    const std::vector<std::string> recovery = {"SetIsTriggered(false)", "SetIsKnock(false)"};
    for (const auto& [key, list] : calls) {
        const bool owner = key.second / kViewBlock == key.first;
        // Each hit is one group of the catalogue; recoveries come in pairs.
        std::size_t i = 0;
        int hits = 0, recoveries = 0;
        auto at = [&](const std::vector<std::string>& seq) {
            if (i + seq.size() > list.size()) return false;
            for (std::size_t k = 0; k < seq.size(); ++k)
                if (list[i + k] != seq[k]) return false;
            i += seq.size();
            return true;
        };
        while (i < list.size()) {
            if (at(recovery)) {
                ++recoveries;
            } else if (owner ? at(heavy) || at(light)
                             : at({"KnockdownTrigger"}) || at({"LightHitTrigger"})) {
                ++hits;
            } else {
                ADD_FAILURE() << "member " << key.first << " on view " << key.second
                              << ": unexpected call " << list[i];
                break;
            }
        }
        EXPECT_LE(recoveries, hits) << "view " << key.second;
        (owner ? ownerHits : guestHits) += hits;
    }
    EXPECT_GT(ownerHits, 0);
    // The host streams the health display: current health, then the maximum.
    const auto streams = ear.all("Stream");
    bool health = false;
    for (const Heard& h : streams)
        if (h.viewId == 1) {
            ASSERT_EQ(h.values.size(), 2u);
            EXPECT_TRUE(h.values[0].is_number() && h.values[1].is_number());
            EXPECT_LE(h.values[0].get<double>(), h.values[1].get<double>());
            health = true;
        }
    EXPECT_TRUE(health);
    RecordProperty("owner_hits", ownerHits);
    RecordProperty("guest_hits", guestHits);
}

TEST_F(OnlineArenaTest, ANonHostsRematchReplacesOnlyItsOwnAndLeavingThenPlayingAgainRejoins) {
    Game& a = start("a", 40, Json::array({{{"at", 24.0}, {"dump", true}}}));
    ASSERT_TRUE(inRoom(1));
    // b's times count from its own start, a few seconds after a's.
    Game& b = start("b", 30,
                    Json::array({{{"at", 6.0}, {"dump", true}},
                                 {{"at", 7.0},
                                  {"call", "GameManager"},
                                  {"component", "GameManager"},
                                  {"op", "Rematch"}},
                                 {{"at", 10.0}, {"dump", true}},
                                 {{"at", 12.0},
                                  {"call", "GameManager"},
                                  {"component", "GameManager"},
                                  {"op", "LeaveRoom"}},
                                 {{"at", 14.0}, {"click", "PlayButton"}},
                                 {{"at", 14.0}, {"dump", "Canvas/Feedback"}},
                                 {{"at", 22.0}, {"dump", true}}}));
    ASSERT_TRUE(finish(b));
    ASSERT_TRUE(finish(a));

    const auto bd = b.dumps();
    ASSERT_EQ(bd.size(), 4u);
    const int me = 2, host = 1;
    // The rematch gives b a new fighter and enemies; a's stay the same objects.
    const auto before = viewIds(bd[0], me), after = viewIds(bd[1], me);
    ASSERT_EQ(before.size(), 11u);
    ASSERT_EQ(after.size(), 11u);
    for (int id : after) EXPECT_FALSE(before.count(id)) << id;
    EXPECT_EQ(viewIds(bd[0], host), viewIds(bd[1], host));
    // Leaving goes back to the launcher; play again goes straight to joining.
    const auto scenes = b.scenes();
    const auto back = std::find(scenes.begin() + 2, scenes.end(), "Tavro-Launcher");
    ASSERT_NE(back, scenes.end());
    EXPECT_EQ(std::count(scenes.begin(), back, std::string("mabar")), 2);  // joined, rematch
    EXPECT_NE(std::find(back, scenes.end(), "mabar"), scenes.end());
    std::string feedback;
    for (const Json& o : bd[2]["objects"])
        if (o["path"] == "Canvas/Feedback/FeedbackText")
            feedback = o["components"][0]["fields"]["text"];
    EXPECT_EQ(feedback.rfind("\nJoining Room...", 0), 0u) << feedback;
    EXPECT_EQ(feedback.find("Connecting..."), std::string::npos);
    // Back in the room: both fighters again.
    const auto owners = networked(bd[3]);
    EXPECT_EQ(owners.size(), 2u);
    EXPECT_TRUE(b.logged("left the room") || a.logged("left the room"));
}

TEST_F(OnlineArenaTest, AKilledMemberDisappearsTheHostHandsOverAndALateJoinerSeesEveryone) {
    Game& a = start("a", 45,
                    Json::array({{{"at", 20.0},
                                  {"call", "GameManager"},
                                  {"component", "GameManager"},
                                  {"op", "LeaveRoom"}}}));
    ASSERT_TRUE(inRoom(1));
    Game& b = start("b", 40,
                    Json::array({{{"at", 10.0}, {"dump", true}}, {{"at", 30.0}, {"dump", true}}}));
    ASSERT_TRUE(inRoom(2));
    Game& c = start("c", 60);
    ASSERT_TRUE(inRoom(3));
    // A late joiner: it sees the three fighters and thirty enemies once everyone has started over.
    Game& d = start("d", 14, Json::array({{{"at", 10.0}, {"dump", true}}}));
    ASSERT_TRUE(finish(d));
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
    c.pid = -1;
    ASSERT_TRUE(finish(a));
    ASSERT_TRUE(finish(b));

    const auto dd = d.dumps();
    ASSERT_EQ(dd.size(), 1u);
    const auto seen = networked(dd[0]);
    EXPECT_EQ(seen.size(), 4u);
    for (const auto& [owner, objects] : seen) {
        EXPECT_EQ(fighters(objects), 1) << owner;
        EXPECT_EQ(enemies(objects), 10) << owner;
    }
    // c, killed, is gone from b's arena; a left and b, now host, goes on with the room.
    const auto bd = b.dumps();
    ASSERT_EQ(bd.size(), 2u);
    EXPECT_TRUE(server.waitForLog("dropped: timed out"));
    EXPECT_TRUE(server.waitForLog("member 2 is host"));
    const auto later = networked(bd[1]);
    EXPECT_EQ(later.size(), 1u);
    EXPECT_TRUE(later.count(2));
    EXPECT_EQ(fighters(later.at(2)), 1);
    EXPECT_EQ(enemies(later.at(2)), 10);
    EXPECT_EQ(a.scenes().back(), "Tavro-Launcher");
    EXPECT_EQ(b.scenes().back(), "mabar");
}

TEST_F(OnlineArenaTest, TheSinglePlayerArenaSendsAndReceivesNothing) {
    Game& g = start("solo", 6, {}, "scene1", true);
    ASSERT_TRUE(finish(g));
    ASSERT_TRUE(server.logged("listening"));
    // Nothing but the server's own start-up line: no peer ever came.
    std::size_t lines = 0;
    for (char ch : server.output()) lines += ch == '\n';
    EXPECT_EQ(lines, 1u) << server.output();
}

}  // namespace
}  // namespace brawler::test
