// The online arena with a real brawler-roomd and two to four headless game clients on
// 127.0.0.1, driven by scripts, plus a protocol-level observer in the room where the test
// needs to hear the wire. The test waits on what the games and the server say (trace lines, log
// lines, dumps it asks for) and cues the games' next steps, each wait with a generous limit;
// nothing asserts how long anything took.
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
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/net/Wire.h"
#include "support/GameProcess.h"
#include "support/RoomdProcess.h"
#include "support/TempDir.h"
#include "support/TestRoomClient.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;
using net::kViewBlock;
using Json = nlohmann::json;

// One headless game: its script, trace and profile in the test's folder. The trace is read as
// the game writes it (whole lines, flushed at the ends of frames).
struct Game {
    std::string name;
    pid_t pid = -1;
    fs::path trace;

    const std::vector<Json>& lines() const {
        if (!follower_) follower_.emplace(trace);
        for (Json& j : follower_->next()) lines_.push_back(std::move(j));
        return lines_;
    }
    bool logged(const std::string& text) const { return count(text) > 0; }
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
    // Everything but the dumps and sounds, for a failure's message.
    std::string story() const {
        std::string out;
        for (const Json& j : lines())
            if (!j.contains("dump") && !j.contains("sound")) out += j.dump() + "\n";
        return out;
    }

    // What has been read of the trace so far.
    mutable std::optional<TraceFollower> follower_;  // made at the first read, once trace is set
    mutable std::vector<Json> lines_;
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

// How long anything may take before the test gives up on it: only a fault, never a busy
// machine, should run into it.
constexpr double kPatience = 120.0;

// The games run until the test stops them; this only ends a run that the test lost track of.
constexpr double kLongestRun = 900.0;

class OnlineArenaTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.start({"--idle-timeout", "10"})); }
    void TearDown() override {
        for (Game& g : games) {
            if (g.pid > 0) kill(g.pid, SIGKILL), waitpid(g.pid, nullptr, 0);
            if (HasFailure()) std::cerr << "--- " << g.name << "\n" << g.story();
        }
        if (HasFailure()) std::cerr << "--- brawler-roomd\n" << server.output();
    }
    // Starts a headless game in the launcher that presses play at 0.5 s, with more actions.
    Game& start(const std::string& name, const Json& actions = Json::array(),
                const std::string& scene = "Tavro-Launcher", bool autopilot = false,
                double seconds = kLongestRun) {
        Json script = Json::array();
        if (scene == "Tavro-Launcher") script.push_back({{"at", 0.5}, {"click", "PlayButton"}});
        for (const Json& a : actions) script.push_back(a);
        std::ofstream(dir / (name + ".json")) << script.dump();
        Game g;
        g.name = name;
        g.trace = dir / (name + ".jsonl");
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
        g.pid = spawnQuiet(std::move(args));
        games.push_back(g);
        return games.back();
    }
    // Waits for a game to end; true when it exited with that code.
    static bool finish(Game& g, int code = 0) {
        int status = 0;
        const bool done =
            waitUntil([&] { return waitpid(g.pid, &status, WNOHANG) == g.pid; }, kPatience);
        if (!done) return false;
        g.pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == code;
    }
    // Ends a game as Ctrl-C would: it finishes its frame, writes its trace and leaves.
    static bool stop(Game& g) {
        if (!started(g)) return false;
        kill(g.pid, SIGTERM);
        return finish(g, 128 + SIGTERM);
    }
    // Gives a game its next cue: its script's actions with that cue happen.
    static bool cue(Game& g) { return started(g) && kill(g.pid, SIGUSR2) == 0; }
    // The game's handlers are in place once it has written its first trace line.
    static bool started(Game& g) {
        return g.pid > 0 && waitUntil([&] { return !g.lines().empty(); }, kPatience);
    }
    // Has the game dump its whole scene until a dump satisfies pred; `out` is the last dump
    // taken, true when it satisfies pred.
    static bool dumpUntil(Game& g, const std::function<bool(const Json&)>& pred, Json& out) {
        if (!started(g)) return false;
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
        while (std::chrono::steady_clock::now() < end) {
            const std::size_t before = g.dumps().size();
            kill(g.pid, SIGUSR1);
            if (!waitUntil([&] { return g.dumps().size() > before; }, kPatience)) return false;
            out = g.dumps().back();
            if (pred(out)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    }
    // The server's word that the room holds n members.
    bool inRoom(int n) {
        return server.waitForLog("(" + std::to_string(n) + " in the room)", kPatience);
    }
    // A server line that holds both texts.
    bool serverSaid(const std::string& a, const std::string& b) {
        return waitUntil(
            [&] {
                server.logged("");
                std::istringstream in(server.output());
                for (std::string l; std::getline(in, l);)
                    if (l.find(a) != std::string::npos && l.find(b) != std::string::npos)
                        return true;
                return false;
            },
            kPatience);
    }

    TempDir dir{"brawler-online"};
    RoomdProcess server;
    std::deque<Game> games;
};

// Every member's fighter and ten enemies of each, as the dump of a member in a room of n shows.
bool everyoneComplete(const Json& dump, std::size_t n) {
    const auto owners = networked(dump);
    if (owners.size() != n) return false;
    for (const auto& [owner, objects] : owners)
        if (fighters(objects) != 1 || enemies(objects) != 10) return false;
    return true;
}

// The hits the ear heard, {on an owner's own enemies, on others'}: the calls by sender and enemy
// in arrival order (which is send order) read as groups of the catalogue; with report, a call
// outside it is a failure.
std::pair<int, int> countHits(const TestRoomClient& ear, bool report) {
    std::map<std::pair<int, int>, std::vector<std::string>> calls;
    for (const Heard& h : ear.heard) {
        if (h.kind != "Call") continue;
        std::string c = h.text;
        if (!h.values.empty()) c += h.values[0].get<bool>() ? "(true)" : "(false)";
        calls[{h.sender, h.viewId}].push_back(c);
    }
    if (report) {
        EXPECT_FALSE(calls.empty());
    }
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
                if (report)
                    ADD_FAILURE() << "member " << key.first << " on view " << key.second
                                  << ": unexpected call " << list[i];
                break;
            }
        }
        if (report) {
            EXPECT_LE(recoveries, hits) << "view " << key.second;
        }
        (owner ? ownerHits : guestHits) += hits;
    }
    return {ownerHits, guestHits};
}

TEST_F(OnlineArenaTest, TwoMembersMeetAndEachKeepsItsOwnTenEnemies) {
    Game& a = start("a");
    ASSERT_TRUE(inRoom(1));
    Game& b = start("b");
    ASSERT_TRUE(inRoom(2));
    // Each dumps its arena, while the other is still there, once all is in it.
    std::map<const Game*, Json> dump;
    for (Game* g : {&a, &b})
        dumpUntil(
            *g, [](const Json& d) { return everyoneComplete(d, 2); }, dump[g]);
    ASSERT_TRUE(stop(a));
    ASSERT_TRUE(stop(b));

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
        const auto owners = networked(dump[g]);
        ASSERT_EQ(owners.size(), 2u) << g->name;
        for (const auto& [owner, objects] : owners) {
            EXPECT_EQ(fighters(objects), 1) << g->name << " owner " << owner;
            EXPECT_EQ(enemies(objects), 10) << g->name << " owner " << owner;
        }
    }
    EXPECT_TRUE(a.errors().empty()) << a.errors().front();
    EXPECT_TRUE(b.errors().empty()) << b.errors().front();
}

TEST_F(OnlineArenaTest, HitsSendTheCallsInOrderToTheRightTargetsAndTheHealthIsStreamed) {
    Game& a = start("a", {}, "Tavro-Launcher", true);
    ASSERT_TRUE(inRoom(1));
    Game& b = start("b", {}, "Tavro-Launcher", true);
    ASSERT_TRUE(inRoom(2));
    // A member without the game listens in on the room until it has heard a hit on an enemy by
    // its owner and the health display's stream, then until both games have left.
    TestRoomClient ear("ear");
    ASSERT_TRUE(ear.connect(server.port()));
    auto joined = ear.joinRandom();
    ASSERT_TRUE(joined && joined->kind == "Joined");
    auto nextLook = std::chrono::steady_clock::now();
    EXPECT_TRUE(ear.waitFor(
        [&] {
            if (std::chrono::steady_clock::now() < nextLook) return false;
            nextLook += std::chrono::milliseconds(250);
            return countHits(ear, false).first > 0 &&
                   std::any_of(ear.heard.begin(), ear.heard.end(),
                               [](const Heard& h) { return h.kind == "Stream" && h.viewId == 1; });
        },
        kPatience));
    auto left = [&](int member) {
        return ear.waitFor(
            [&] {
                auto l = ear.last("PlayerLeft");
                return l && l->member == member;
            },
            kPatience);
    };
    ASSERT_TRUE(stop(b));
    ASSERT_TRUE(left(2));
    ASSERT_TRUE(stop(a));
    ASSERT_TRUE(left(1));

    const auto [ownerHits, guestHits] = countHits(ear, true);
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
    Game& a = start("a");
    ASSERT_TRUE(inRoom(1));
    // b's steps, each given its cue once the one before has shown.
    Game& b = start(
        "b",
        Json::array(
            {{{"cue", 1}, {"call", "GameManager"}, {"component", "GameManager"}, {"op", "Rematch"}},
             {{"cue", 2},
              {"call", "GameManager"},
              {"component", "GameManager"},
              {"op", "LeaveRoom"}},
             {{"cue", 3}, {"click", "PlayButton"}},
             {{"cue", 3}, {"dump", "Canvas/Feedback"}}}));
    ASSERT_TRUE(inRoom(2));
    const int me = 2, host = 1;
    std::vector<Json> bd(4);
    // In the arena with both members' fighters and enemies, the host's no longer changing.
    std::set<int> hostSeen;
    dumpUntil(
        b,
        [&](const Json& d) {
            const auto ids = viewIds(d, host);
            const bool steady = ids == hostSeen;
            hostSeen = ids;
            return viewIds(d, me).size() == 11 && ids.size() == 11 && steady;
        },
        bd[0]);
    // The rematch, until b's own are all there again.
    ASSERT_TRUE(cue(b));
    dumpUntil(
        b,
        [&](const Json& d) {
            const auto mine = viewIds(d, me);
            return mine.size() == 11 && mine != viewIds(bd[0], me) && viewIds(d, host).size() == 11;
        },
        bd[1]);
    // Leaving, until b is back in the launcher; then play again.
    ASSERT_TRUE(cue(b));
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto sc = b.scenes();
            return std::count(sc.begin(), sc.end(), std::string("Tavro-Launcher")) >= 2;
        },
        kPatience));
    const std::size_t dumped = b.dumps().size();
    ASSERT_TRUE(cue(b));
    ASSERT_TRUE(waitUntil([&] { return b.dumps().size() > dumped; }, kPatience));
    bd[2] = b.dumps()[dumped];
    // Back in the room: both fighters again.
    dumpUntil(
        b, [](const Json& d) { return networked(d).size() == 2; }, bd[3]);
    ASSERT_TRUE(stop(b));
    ASSERT_TRUE(stop(a));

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
    // joined, the host's reload of the arena for it (followed by every member), rematch
    EXPECT_EQ(std::count(scenes.begin(), back, std::string("mabar")), 3);
    EXPECT_NE(std::find(back, scenes.end(), "mabar"), scenes.end());
    std::string feedback;
    for (const Json& o : bd[2]["objects"])
        if (o["path"] == "Canvas/Feedback/FeedbackText")
            feedback = o["components"][0]["fields"]["text"];
    EXPECT_EQ(feedback.rfind("\nJoining Room...", 0), 0u) << feedback;
    EXPECT_EQ(feedback.find("Connecting..."), std::string::npos);
    const auto owners = networked(bd[3]);
    EXPECT_EQ(owners.size(), 2u);
    EXPECT_TRUE(b.logged("left the room") || a.logged("left the room"));
}

TEST_F(OnlineArenaTest, AKilledMemberDisappearsTheHostHandsOverAndALateJoinerSeesEveryone) {
    Game& a = start("a", Json::array({{{"cue", 1},
                                       {"call", "GameManager"},
                                       {"component", "GameManager"},
                                       {"op", "LeaveRoom"}}}));
    ASSERT_TRUE(inRoom(1));
    Game& b = start("b");
    ASSERT_TRUE(inRoom(2));
    Game& c = start("c");
    ASSERT_TRUE(inRoom(3));
    // A late joiner: it sees the three fighters and thirty enemies once everyone has started over.
    Game& d = start("d");
    ASSERT_TRUE(inRoom(4));
    Json dd;
    dumpUntil(
        d, [](const Json& j) { return everyoneComplete(j, 4); }, dd);
    ASSERT_TRUE(stop(d));
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
    c.pid = -1;

    const auto seen = networked(dd);
    EXPECT_EQ(seen.size(), 4u);
    for (const auto& [owner, objects] : seen) {
        EXPECT_EQ(fighters(objects), 1) << owner;
        EXPECT_EQ(enemies(objects), 10) << owner;
    }
    // c, killed, is dropped and gone from b's arena; a leaves and b, now host, goes on with the
    // room.
    EXPECT_TRUE(serverSaid("member 3 (", "dropped: timed out"));
    ASSERT_TRUE(cue(a));
    EXPECT_TRUE(server.waitForLog("member 2 is host", kPatience));
    Json bLater;
    dumpUntil(
        b, [](const Json& j) { return everyoneComplete(j, 1); }, bLater);
    EXPECT_TRUE(waitUntil([&] { return a.scenes().back() == "Tavro-Launcher"; }, kPatience));
    ASSERT_TRUE(stop(a));
    ASSERT_TRUE(stop(b));
    const auto later = networked(bLater);
    EXPECT_EQ(later.size(), 1u);
    EXPECT_TRUE(later.count(2));
    EXPECT_EQ(fighters(later.at(2)), 1);
    EXPECT_EQ(enemies(later.at(2)), 10);
    EXPECT_EQ(a.scenes().back(), "Tavro-Launcher");
    EXPECT_EQ(b.scenes().back(), "mabar");
}

TEST_F(OnlineArenaTest, TheSinglePlayerArenaSendsAndReceivesNothing) {
    Game& g = start("solo", {}, "scene1", true, 6);
    ASSERT_TRUE(finish(g));
    ASSERT_TRUE(server.logged("listening"));
    // Nothing but the server's own start-up line: no peer ever came.
    std::size_t lines = 0;
    for (char ch : server.output()) lines += ch == '\n';
    EXPECT_EQ(lines, 1u) << server.output();
}

}  // namespace
}  // namespace brawler::test
