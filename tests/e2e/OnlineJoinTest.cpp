// Rooms of real games that join a few seconds apart, as players do, and the one question that
// matters for them: does every member hold the same networked objects? The test has every game
// dump its scene at the same moment (SIGUSR1), again and again, and compares the dumps: an
// object that one member has and another lacks is allowed for a moment (a creation or a removal
// on its way), never for a second.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "platform/net/Wire.h"
#include "support/GameProcess.h"
#include "support/RoomdProcess.h"
#include "support/TempDir.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;
using net::kViewBlock;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// A networked object as one member's dump shows it.
struct Seen {
    int owner = 0;
    std::string path;
    bool dead = false;  // an enemy copy that died on this member
    bool grey = false;  // drawn greyed: waiting for its owner
};

// The part of a dump this test reads: the networked objects by view id, and the room news label.
struct Dump {
    std::map<int, Seen> objects;
    std::string news;  // the label's text while it shows
};

Dump readDump(const Json& d) {
    Dump out;
    for (const Json& o : d["objects"]) {
        if (o["path"] == "CanvasUI/RoomNews" && o["active"].get<bool>())
            for (const Json& c : o["components"])
                if (c["type"] == "TextLabel") out.news = c["fields"]["text"];
        int view = 0;
        Seen s;
        s.path = o["path"];
        for (const Json& c : o["components"]) {
            if (c["type"] == "NetworkView") {
                view = c["fields"]["viewId"];
                s.owner = c["fields"]["ownerMember"];
            } else if (c["type"] == "AIMusuhController") {
                s.dead = c["fields"]["Dead"];
            }
        }
        if (view >= kViewBlock) out.objects[view] = s;
    }
    // Greyed parts belong to the object above them.
    for (const Json& o : d["objects"])
        for (const Json& c : o["components"])
            if (c["type"] == "MeshRenderer" && c["fields"].value("grey", 0.0) > 0.0) {
                const std::string path = o["path"];
                for (auto& [view, s] : out.objects)
                    if (path.rfind(s.path + "/", 0) == 0) s.grey = true;
            }
    return out;
}

// One headless bot: its trace is read as it grows (whole lines); dumps are kept as summaries.
struct Game {
    std::string name;
    int member = 0;  // its member number, once known
    pid_t pid = -1;
    fs::path trace;
    TraceFollower follower;
    int dumps = 0;
    Dump last;
    std::vector<std::string> logs, errors, scenes;

    void poll() {
        for (Json& j : follower.next()) {
            if (j.contains("dump")) {
                last = readDump(j["dump"]);
                ++dumps;
            } else if (j.contains("log")) {
                logs.push_back(j["log"]);
            } else if (j.contains("error")) {
                errors.push_back(j["error"]);
            } else if (j.contains("scene")) {
                scenes.push_back(j["scene"]);
            }
        }
    }
    bool logged(const std::string& text) {
        poll();
        for (const std::string& l : logs)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string story() {
        poll();
        std::string out;
        for (const std::string& s : scenes) out += "scene " + s + "\n";
        for (const std::string& l : logs) out += l + "\n";
        for (const std::string& e : errors) out += "error: " + e + "\n";
        return out;
    }
};

// Only a fault, never a busy machine, should run into it.
constexpr double kPatience = 120.0;

class OnlineJoinTest : public ::testing::Test {
  protected:
    void startServer(double idleSeconds) {
        ASSERT_TRUE(server.start({"--idle-timeout", std::to_string(idleSeconds)}));
    }
    void TearDown() override {
        for (Game& g : games) {
            if (g.pid > 0) kill(g.pid, SIGKILL), waitpid(g.pid, nullptr, 0);
            if (HasFailure()) std::cerr << "--- " << g.name << "\n" << g.story();
        }
        if (HasFailure()) std::cerr << "--- brawler-roomd\n" << server.output();
    }
    // A bot that presses play in the launcher and fights; it is in the room once the server
    // says the room holds one more member.
    Game& join() {
        const int n = static_cast<int>(games.size()) + 1;
        Game g;
        g.name = "bot" + std::to_string(n);
        g.member = n;
        g.trace = dir / (g.name + ".jsonl");
        g.follower = TraceFollower(g.trace);
        const fs::path script = dir / (g.name + ".json");
        std::ofstream(script) << R"([{"at": 0.5, "click": "PlayButton"}])";
        std::vector<std::string> args = {
            BRAWLER_BINARY, "--headless",
            "--quiet",      "--autopilot",
            "--scene",      "Tavro-Launcher",
            "--server",     "127.0.0.1:" + std::to_string(server.port()),
            "--seconds",    "900",
            "--seed",       std::to_string(n + 10),
            "--script",     script.string(),
            "--trace",      g.trace.string(),
            "--profile",    (dir / (g.name + ".db")).string()};
        g.pid = spawnQuiet(std::move(args));
        games.push_back(g);
        EXPECT_TRUE(server.waitForLog("(" + std::to_string(n) + " in the room)", kPatience));
        return games.back();
    }
    void kill9(Game& g) {
        kill(g.pid, SIGKILL);
        waitpid(g.pid, nullptr, 0);
        g.pid = -1;
    }
    std::vector<Game*> alive() {
        std::vector<Game*> out;
        for (Game& g : games)
            if (g.pid > 0) out.push_back(&g);
        return out;
    }
    // Every live game dumps its scene at the same moment; false when one did not.
    bool dumpAll() {
        std::vector<std::pair<Game*, int>> before;
        for (Game* g : alive()) {
            g->poll();
            before.push_back({g, g->dumps});
            kill(g->pid, SIGUSR1);
        }
        return waitUntil(
            [&] {
                for (auto& [g, n] : before) {
                    g->poll();
                    if (g->dumps <= n) return false;
                }
                return true;
            },
            kPatience);
    }

    // What one member holds and another does not, by view id, at the last dumps: "bot2 lacks
    // 1003 (OnlineGrunt of member 1)". The owner is the reference; an enemy copy that died on a
    // member (each member applies the hits its own copy takes) is that member's own business.
    std::set<std::string> disagreements() {
        std::set<std::string> out;
        std::map<int, Game*> byMember;
        for (Game* g : alive()) byMember[g->member] = g;
        for (Game* g : alive())
            for (const auto& [view, s] : g->last.objects) {
                if (s.dead) diedOn[g].insert(view);
                if (s.owner != g->member && !byMember.count(s.owner))
                    out.insert(g->name + " holds " + std::to_string(view) + " (" + s.path +
                               ") of member " + std::to_string(s.owner) + ", who is gone");
            }
        for (auto& [member, owner] : byMember)
            for (Game* g : alive()) {
                if (g == owner) continue;
                for (const auto& [view, s] : owner->last.objects)
                    if (s.owner == member && !g->last.objects.count(view) && !diedOn[g].count(view))
                        out.insert(g->name + " lacks " + std::to_string(view) + " (" + s.path +
                                   " of member " + std::to_string(member) + ")");
                for (const auto& [view, s] : g->last.objects)
                    if (s.owner == member && !owner->last.objects.count(view))
                        out.insert(g->name + " holds " + std::to_string(view) + " (" + s.path +
                                   ") that its owner " + owner->name + " has not");
            }
        return out;
    }
    // Dumps every member again and again for `seconds`; a disagreement that is still there a
    // second after it was first seen is a failure (at most `report` of them are reported).
    void watch(double seconds, const std::function<void()>& each = {}) {
        const auto from = Clock::now();
        std::map<std::string, Clock::time_point> first;
        int reported = 0;
        while (since(from) < seconds) {
            ASSERT_TRUE(dumpAll());
            const auto now = Clock::now();
            const std::set<std::string> seen = disagreements();
            std::erase_if(first, [&](const auto& f) { return !seen.count(f.first); });
            for (const std::string& d : seen) {
                auto [it, fresh] = first.insert({d, now});
                if (!fresh && since(it->second) >= 1.0 && reported < 10) {
                    ADD_FAILURE() << "for " << since(it->second) << " s: " << d;
                    ++reported;
                    it->second = now;
                }
            }
            if (each) each();
            // Rounds well under a second apart; a dump of a whole arena is big.
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }

    TempDir dir{"brawler-join"};
    RoomdProcess server;
    std::deque<Game> games;
    std::map<Game*, std::set<int>> diedOn;
};

int fightersSeen(const Dump& d) {
    int n = 0;
    for (const auto& [view, s] : d.objects) n += s.path == "OnlineFighter";
    return n;
}

// Four bots join three seconds apart and play on for a minute: at every moment each holds what
// the others hold, every fighter included, and each arena that reloads for a newcomer says who.
TEST_F(OnlineJoinTest, MembersJoiningSecondsApartHoldTheSameObjectsAllAlong) {
    startServer(5);
    std::map<Game*, std::set<std::string>> news;
    auto noteNews = [&] {
        for (Game* g : alive())
            if (!g->last.news.empty()) news[g].insert(g->last.news);
    };
    join();
    for (int i = 0; i < 3; ++i) {
        watch(3.0, noteNews);
        join();
    }
    watch(60.0, noteNews);
    for (Game* g : alive()) {
        EXPECT_EQ(fightersSeen(g->last), 4) << g->name;
        EXPECT_TRUE(g->errors.empty()) << g->name << ": " << g->errors.front();
    }
    // Every member that was there saw the newcomers named (nicknames are empty: "Player N").
    for (Game* g : alive())
        for (int n = g->member + 1; n <= 4; ++n)
            EXPECT_TRUE(news[g].count("Player " + std::to_string(n) + " joined"))
                << g->name << " was not told that member " << n << " joined";
}

// The host of three is killed: its copies grey on the others while they wait, the server drops
// it within its idle time, the next member is host, and the two play on, without a reload, with
// the same objects again within the idle time and a second.
TEST_F(OnlineJoinTest, AKilledHostsCopiesGreyAndTheOthersPlayOnWithTheSameObjects) {
    constexpr double kIdle = 3.0;
    startServer(kIdle);
    Game& a = join();
    watch(2.5);
    Game& b = join();
    watch(2.5);
    Game& c = join();
    // Settled: every member sees three fighters and holds what the others hold.
    watch(4.0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return dumpAll() && fightersSeen(b.last) == 3 && fightersSeen(c.last) == 3 &&
                   disagreements().empty();
        },
        kPatience));
    b.poll(), c.poll();
    const std::size_t scenesB = b.scenes.size(), scenesC = c.scenes.size();
    std::set<int> hosts;
    for (const auto& [view, s] : b.last.objects)
        if (s.owner == a.member) hosts.insert(view);
    ASSERT_FALSE(hosts.empty());

    const auto killed = Clock::now();
    kill9(a);
    // Half a second without a frame: the host's fighter and enemies show that they wait.
    bool greyed = false;
    while (!greyed && since(killed) < kIdle) {
        ASSERT_TRUE(dumpAll());
        int grey = 0, present = 0;
        for (int view : hosts)
            if (auto it = b.last.objects.find(view); it != b.last.objects.end())
                ++present, grey += it->second.grey;
        greyed = present > 0 && grey == present;
    }
    EXPECT_TRUE(greyed) << "the killed host's copies were not all greyed before they went";
    // Gone everywhere, and the two agree, within the idle time and a second.
    bool agreed = false;
    while (!agreed && since(killed) < kIdle + 1.0) {
        ASSERT_TRUE(dumpAll());
        bool left = false;
        for (Game* g : {&b, &c})
            for (const auto& [view, s] : g->last.objects) left = left || s.owner == a.member;
        agreed = !left && disagreements().empty();
    }
    EXPECT_TRUE(agreed) << "not in agreement " << since(killed) << " s after the kill";
    EXPECT_TRUE(server.logged("member 1 (no nickname) dropped: timed out"));
    EXPECT_TRUE(server.logged("member 2 is host"));
    // They play on: no reload, and for a while longer still the same objects.
    watch(5.0);
    b.poll(), c.poll();
    EXPECT_EQ(b.scenes.size(), scenesB);
    EXPECT_EQ(c.scenes.size(), scenesC);
    EXPECT_EQ(fightersSeen(b.last), 2);
    EXPECT_EQ(fightersSeen(c.last), 2);
    EXPECT_TRUE(b.logged("the arena goes on"));
}

}  // namespace
}  // namespace brawler::test
