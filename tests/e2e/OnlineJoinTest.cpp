// Rooms of real games that join a few seconds apart, as players do, and the questions that
// matter for them: does every member hold the same networked objects, see every fighter, and
// show every enemy's health as its owner decides it? The test has every game dump its scene at
// the same moment (SIGUSR1), again and again, and compares the dumps: an object that one
// member has and another lacks is allowed for a moment (a creation or a removal on its way),
// never for a second.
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
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/net/Wire.h"
#include "platform/prefs/ProfileStore.h"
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
    bool enemy = false;
    int hp = 0;         // an enemy's health
    bool dead = false;  // an enemy that fell
    bool grey = false;  // drawn greyed: waiting for its owner
};

// The part of a dump this test reads: the networked objects by view id, and the room news label.
struct Dump {
    Clock::time_point at;  // when the test read it
    std::map<int, Seen> objects;
    std::string news;  // the label's text while it shows
};

Dump readDump(const Json& d) {
    Dump out;
    out.at = Clock::now();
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
                s.enemy = true;
                s.hp = c["fields"]["HP"];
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

// One headless bot: its trace is read as it grows (whole lines); dumps are kept as summaries,
// the last three of them.
struct Game {
    std::string name, nickname;
    int member = 0;      // its member number while it is in the room, else 0
    int lastMember = 0;  // the one it had last
    pid_t pid = -1;
    fs::path trace;
    TraceFollower follower;
    int dumps = 0;
    std::deque<Dump> recent;
    std::vector<std::string> logs, errors, scenes;

    void poll() {
        for (Json& j : follower.next()) {
            if (j.contains("dump")) {
                recent.push_back(readDump(j["dump"]));
                if (recent.size() > 3) recent.pop_front();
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
    const Dump& last() const { return recent.back(); }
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
// How long a disagreement may stand: a creation, removal or reload on its way.
constexpr double kSettle = 1.0;
// Copies grey after half a second without a frame; a busy machine may hold a member's frames
// back for that long now and then, never for two seconds while it is in the room.
constexpr double kGreyLimit = 2.0;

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
    // says it joined.
    Game& join(const std::string& nickname = "") {
        const int n = static_cast<int>(games.size()) + 1;
        Game& g = games.emplace_back();
        g.name = "bot" + std::to_string(n);
        g.nickname = nickname;
        g.trace = dir / (g.name + ".jsonl");
        g.follower = TraceFollower(g.trace);
        const fs::path profile = dir / (g.name + ".db");
        {
            ProfileStore store;
            EXPECT_TRUE(store.open(profile.string(), nullptr));
            store.setString("nickname", nickname);
            store.save();
        }
        const fs::path script = dir / (g.name + ".json");
        std::ofstream(script) << Json::array({
                                                 {{"at", 0.5}, {"click", "PlayButton"}},
                                             })
                                     .dump();
        std::vector<std::string> args = {
            BRAWLER_BINARY, "--headless",
            "--quiet",      "--autopilot",
            "--scene",      "Tavro-Launcher",
            "--server",     "127.0.0.1:" + std::to_string(server.port()),
            "--seconds",    "900",
            "--seed",       std::to_string(n + 10),
            "--script",     script.string(),
            "--trace",      g.trace.string(),
            "--profile",    profile.string()};
        const std::size_t from = serverSaid();
        g.pid = spawnQuiet(std::move(args));
        EXPECT_TRUE(entered(g, from));
        return g;
    }
    // How much the server has said so far.
    std::size_t serverSaid() {
        server.logged("");
        return server.output().size();
    }
    // Waits for the server's word, after the first `from` bytes it said, that g joined; its
    // member number is the one that line names.
    bool entered(Game& g, std::size_t from) {
        const std::string who = g.nickname.empty() ? "no nickname" : g.nickname;
        const std::regex line("member ([0-9]+) \\(" + who + "\\) joined");
        return waitUntil(
            [&] {
                server.logged("");
                const std::string out = server.output().substr(from);
                std::smatch m;
                if (!std::regex_search(out, m, line)) return false;
                g.member = g.lastMember = std::stoi(m[1]);
                return true;
            },
            kPatience);
    }
    void kill9(Game& g) {
        kill(g.pid, SIGKILL);
        waitpid(g.pid, nullptr, 0);
        g.pid = -1;
        g.member = 0;
    }
    // The games that are in the room.
    std::vector<Game*> members() {
        std::vector<Game*> out;
        for (Game& g : games)
            if (g.pid > 0 && g.member > 0) out.push_back(&g);
        return out;
    }
    // Every live game dumps its scene at the same moment; false when one did not.
    bool dumpAll() {
        std::vector<std::pair<Game*, int>> before;
        for (Game& g : games) {
            if (g.pid <= 0) continue;
            g.poll();
            before.push_back({&g, g.dumps});
            kill(g.pid, SIGUSR1);
        }
        return waitUntil(
            [&] {
                for (auto& [g, n] : before) {
                    g->poll();
                    if (g->dumps <= n) return false;
                }
                for (auto& [g, n] : before)
                    if (!g->last().news.empty()) news[g->name].insert(g->last().news);
                return true;
            },
            kPatience);
    }

    // What one member holds and another does not, by view id, at the last dumps: "bot2 lacks
    // 1003 (OnlineGrunt of member 1)". The owner is the reference. Each member also holds a
    // fighter of every member, its own included, and no copy of a member in the room stays
    // greyed. Each entry comes with how long it may stand.
    std::map<std::string, double> disagreements() {
        std::map<std::string, double> out;
        std::map<int, Game*> byMember;
        for (Game* g : members()) byMember[g->member] = g;
        for (Game* g : members()) {
            std::set<int> fighters;
            for (const auto& [view, s] : g->last().objects) {
                if (s.path == "OnlineFighter") fighters.insert(s.owner);
                if (s.owner != g->member && !byMember.count(s.owner))
                    out[g->name + " holds " + std::to_string(view) + " (" + s.path +
                        ") of member " + std::to_string(s.owner) + ", who is not in the room"] =
                        kSettle;
                else if (s.grey && s.owner != g->member)
                    out[g->name + " shows " + std::to_string(view) + " (" + s.path +
                        ") of member " + std::to_string(s.owner) + " greyed"] = kGreyLimit;
            }
            for (const auto& [member, owner] : byMember)
                if (!fighters.count(member))
                    out[g->name + " has no fighter of member " + std::to_string(member)] = kSettle;
        }
        for (auto& [member, owner] : byMember)
            for (Game* g : members()) {
                if (g == owner) continue;
                for (const auto& [view, s] : owner->last().objects)
                    if (s.owner == member && !g->last().objects.count(view))
                        out[g->name + " lacks " + std::to_string(view) + " (" + s.path +
                            " of member " + std::to_string(member) + ")"] = kSettle;
                for (const auto& [view, s] : g->last().objects)
                    if (s.owner == member && !owner->last().objects.count(view))
                        out[g->name + " holds " + std::to_string(view) + " (" + s.path +
                            ") that its owner " + owner->name + " has not"] = kSettle;
            }
        return out;
    }

    // An enemy's health and death are its owner's. Health only goes down, so an owner that
    // shows the same health at two rounds of dumps (a quarter second and more apart: five
    // stream periods) has held it all that time, and every copy must show it at the second
    // round. The copy's dump may come a moment after the owner's, when a new blow may have
    // landed: that is why the owner's next round bounds it from below. Likewise an enemy
    // alive on its owner over three rounds is alive on every copy at the middle one.
    void checkHealth() {
        for (Game* owner : members()) {
            if (owner->recent.size() < 3) continue;
            const Dump &before = owner->recent[0], &now = owner->recent[1],
                       &after = owner->recent[2];
            for (Game* g : members()) {
                if (g == owner || g->recent.size() < 3) continue;
                const Dump &copyBefore = g->recent[0], &copy = g->recent[1];
                for (const auto& [view, s] : now.objects) {
                    if (!s.enemy || s.owner != owner->member || s.dead) continue;
                    const auto was = before.objects.find(view);
                    const auto c = copy.objects.find(view);
                    if (was == before.objects.end() || was->second.dead || was->second.hp != s.hp ||
                        c == copy.objects.end() || !copyBefore.objects.count(view))
                        continue;
                    const auto next = after.objects.find(view);
                    const bool stillAlive = next != after.objects.end() && !next->second.dead;
                    const int lowest = next != after.objects.end() ? next->second.hp : 0;
                    ++compared;
                    EXPECT_TRUE(c->second.hp <= s.hp && c->second.hp >= lowest)
                        << g->name << " shows enemy " << view << " of " << owner->name
                        << " with health " << c->second.hp << ", its owner " << s.hp
                        << " for a quarter second and more (then " << lowest << ")";
                    if (stillAlive) {
                        EXPECT_FALSE(c->second.dead) << "enemy " << view << " of " << owner->name
                                                     << " fell on " << g->name << " only";
                    }
                }
            }
        }
    }

    // Dumps every member again and again for `seconds`; a disagreement that is still there
    // longer than it may stand is a failure (at most ten of them are reported). `each` runs
    // after every round.
    void watch(double seconds, const std::function<void()>& each = {}) {
        const auto from = Clock::now();
        int reported = 0;
        while (since(from) < seconds) {
            ASSERT_TRUE(dumpAll());
            ++rounds;
            const auto now = Clock::now();
            const std::map<std::string, double> seen = disagreements();
            std::erase_if(standing, [&](const auto& f) { return !seen.count(f.first); });
            for (const auto& [d, limit] : seen) {
                auto [it, fresh] = standing.insert({d, now});
                if (!fresh && since(it->second) >= limit && reported < 10) {
                    ADD_FAILURE() << "for " << since(it->second) << " s: " << d;
                    ++reported;
                    it->second = now;
                }
            }
            checkHealth();
            if (each) each();
            // Rounds a quarter second apart; a dump of a whole arena is big.
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }

    TempDir dir{"brawler-join"};
    RoomdProcess server;
    std::deque<Game> games;
    std::map<std::string, Clock::time_point> standing;  // disagreements, since first seen
    std::map<std::string, std::set<std::string>> news;  // the room news each game showed
    int rounds = 0, compared = 0;
};

int fightersSeen(const Dump& d) {
    int n = 0;
    for (const auto& [view, s] : d.objects) n += s.path == "OnlineFighter";
    return n;
}

// Four bots join two to five seconds apart and play for three minutes; one of them quits and
// comes back. At every moment each holds what the others hold, every fighter included, and
// shows the owners' health of their enemies; each arena that reloads for a member who came or
// went says who.
TEST_F(OnlineJoinTest, FourMembersJoiningSecondsApartAgreeOnEveryObjectForThreeMinutes) {
    constexpr double kMinutes = 3.0;
    startServer(5);
    const auto from = Clock::now();
    const std::vector<std::string> names = {"Ana", "Budi", "Citra", "Dewi"};
    const std::vector<double> gaps = {2.0, 4.5, 3.0};
    // Enemies that fell and went on their owners between two rounds, the owner's fighter
    // staying (not a reload).
    int removed = 0;
    auto noteRemovals = [&] {
        for (Game* g : members()) {
            if (g->recent.size() < 2) continue;
            const Dump &a = g->recent[g->recent.size() - 2], &b = g->recent.back();
            bool same = false;
            for (const auto& [view, s] : a.objects)
                same = same ||
                       (s.path == "OnlineFighter" && s.owner == g->member && b.objects.count(view));
            for (const auto& [view, s] : a.objects)
                removed +=
                    same && s.enemy && s.owner == g->member && s.dead && !b.objects.count(view);
        }
    };
    join(names[0]);
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        watch(gaps[i], noteRemovals);
        join(names[i + 1]);
    }
    // A member between its K.O. and its rematch has no fighter for a moment: the check gives
    // the room the same second that every other difference gets.
    auto everyoneSeesFour = [&] {
        const auto start = Clock::now();
        for (;;) {
            bool all = true;
            for (Game* g : members()) all = all && fightersSeen(g->last()) == 4;
            if (all || since(start) >= 1.0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (!dumpAll()) return;
        }
    };
    watch(60.0 - since(from), noteRemovals);
    everyoneSeesFour();
    for (Game* g : members()) EXPECT_EQ(fightersSeen(g->last()), 4) << g->name;

    // Citra closes her game (it ends as closing the window does) and, a few seconds later,
    // comes back with a new one.
    Game& citra = games[2];
    ASSERT_GT(citra.member, 0);
    kill(citra.pid, SIGTERM);
    ASSERT_TRUE(
        server.waitForLog("member " + std::to_string(citra.member) + " (Citra) left", kPatience));
    int status = 0;
    waitpid(citra.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
    citra.pid = -1;
    citra.member = 0;
    watch(4.0, noteRemovals);
    join("Citra");
    watch(kMinutes * 60.0 - since(from), noteRemovals);

    everyoneSeesFour();
    for (Game* g : members()) {
        EXPECT_EQ(fightersSeen(g->last()), 4) << g->name;
        EXPECT_TRUE(g->errors.empty()) << g->name << ": " << g->errors.front();
    }
    // Every member that was there saw the newcomers and the leaver named.
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            EXPECT_TRUE(news[games[i].name].count(names[j] + " joined"))
                << games[i].name << " was not told that " << names[j] << " joined";
    for (Game* g : {&games[0], &games[1], &games[3]}) {
        EXPECT_TRUE(news[g->name].count("Citra left")) << g->name;
        EXPECT_TRUE(news[g->name].count("Citra joined")) << g->name;
    }
    // The three minutes held what they are for: rounds, compared health, enemies that fell and
    // went on their owners while the others watched.
    EXPECT_GT(rounds, 100);
    EXPECT_GT(compared, 1000);
    EXPECT_GT(removed, 0);
    RecordProperty("rounds", rounds);
    RecordProperty("compared", compared);
    RecordProperty("removed", removed);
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
            return dumpAll() && fightersSeen(b.last()) == 3 && fightersSeen(c.last()) == 3 &&
                   disagreements().empty();
        },
        kPatience));
    b.poll(), c.poll();
    const std::size_t scenesB = b.scenes.size(), scenesC = c.scenes.size();
    std::set<int> hosts;
    for (const auto& [view, s] : b.last().objects)
        if (s.owner == a.member) {
            hosts.insert(view);
            EXPECT_FALSE(s.grey) << view << " greyed while its owner plays";
        }
    ASSERT_FALSE(hosts.empty());
    const int host = a.member;

    const auto killed = Clock::now();
    kill9(a);
    // Half a second without a frame: the host's fighter and enemies show that they wait.
    bool greyed = false;
    while (!greyed && since(killed) < 0.5 + kSettle) {
        ASSERT_TRUE(dumpAll());
        int grey = 0, present = 0;
        for (int view : hosts)
            if (auto it = b.last().objects.find(view); it != b.last().objects.end())
                ++present, grey += it->second.grey;
        greyed = present > 0 && grey == present;
    }
    EXPECT_TRUE(greyed) << "the killed host's copies were not all greyed a second after 0.5 s";
    // Dropped by the server within its idle time (and the 0.2 s it checks in), gone everywhere,
    // and the two agree, within the idle time and a second.
    EXPECT_TRUE(server.waitForLog("member 1 (no nickname) dropped: timed out",
                                  kIdle + kSettle - since(killed)));
    bool agreed = false;
    while (!agreed && since(killed) < kIdle + kSettle) {
        ASSERT_TRUE(dumpAll());
        bool left = false;
        for (Game* g : {&b, &c})
            for (const auto& [view, s] : g->last().objects) left = left || s.owner == host;
        agreed = !left && disagreements().empty();
    }
    EXPECT_TRUE(agreed) << "not in agreement " << since(killed) << " s after the kill";
    EXPECT_TRUE(server.logged("member 2 is host"));
    // They play on: no reload, and for a while longer still the same objects.
    watch(5.0);
    b.poll(), c.poll();
    EXPECT_EQ(b.scenes.size(), scenesB);
    EXPECT_EQ(c.scenes.size(), scenesC);
    EXPECT_EQ(fightersSeen(b.last()), 2);
    EXPECT_EQ(fightersSeen(c.last()), 2);
    EXPECT_TRUE(b.logged("the arena goes on"));
    EXPECT_TRUE(news["bot2"].count("Player 1 left"));
    EXPECT_TRUE(news["bot3"].count("Player 1 left"));
}

}  // namespace
}  // namespace brawler::test
