// Two real headless games fight in one room of a real brawler-roomd. Both are made to dump their
// whole scene at the same moment, again and again, and the two dumps are compared: an enemy's
// health and death are the owner's on both, and each fighter wears its owner's skin and plate.
// Every wait has a generous limit; nothing asserts how long anything took.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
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

constexpr double kPatience = 120.0;

// One headless game; its trace is read as it grows (whole lines).
struct Game {
    std::string name;
    pid_t pid = -1;
    fs::path trace;
    TraceFollower follower;
    std::vector<Json> dumps;
    std::string story;
    int interstitials = 0;        // asked for
    int hurtSinceLoad = 0;        // the damage its own fighter took since its last scene load
    std::vector<int> hurtAtDump;  // that, as it stood at each dump

    void poll() {
        for (Json& j : follower.next()) {
            if (j.contains("dump")) {
                dumps.push_back(std::move(j["dump"]));
                hurtAtDump.push_back(hurtSinceLoad);
                continue;
            }
            if (j.value("ad", "") == "interstitial") ++interstitials;
            if (j.contains("scene")) hurtSinceLoad = 0;
            const std::string log = j.value("log", "");
            if (log.rfind("Hitted with ", 0) == 0 && std::isdigit(log.back()))
                hurtSinceLoad += std::stoi(log.substr(12));
            if (!j.contains("sound")) story += j.dump() + "\n";
        }
    }
};

// An enemy as one member's dump shows it.
struct EnemySeen {
    int hp = 0;
    bool dead = false;
};
// The networked enemies of a dump, by view id.
std::map<int, EnemySeen> enemiesOf(const Json& dump) {
    std::map<int, EnemySeen> out;
    for (const Json& o : dump["objects"]) {
        std::optional<int> view;
        std::optional<EnemySeen> seen;
        for (const Json& c : o["components"]) {
            if (c["type"] == "NetworkView") view = c["fields"]["viewId"].get<int>();
            if (c["type"] == "AIMusuhController")
                seen = EnemySeen{c["fields"]["HP"].get<int>(), c["fields"]["Dead"].get<bool>()};
        }
        if (view && seen && *view >= kViewBlock) out[*view] = *seen;
    }
    return out;
}

// A player fighter as one member's dump shows it: its owner, the materials of its skinned
// meshes, the name and colour on its plate.
struct FighterSeen {
    int owner = 0;
    std::vector<std::string> skins;
    std::string plate;
    Json plateColour;
};
// Objects are dumped depth first, so a fighter's parts follow it up to the next root object.
std::vector<FighterSeen> fightersOf(const Json& dump) {
    std::vector<FighterSeen> out;
    bool inFighter = false;
    for (const Json& o : dump["objects"]) {
        const std::string path = o["path"];
        if (path.find('/') == std::string::npos) {
            inFighter = false;
            for (const Json& c : o["components"])
                if (c["type"] == "NetworkView" && o["tag"] == "Player") {
                    out.push_back({c["fields"]["ownerMember"].get<int>(), {}, {}, {}});
                    inFighter = true;
                }
            if (!inFighter) continue;
        }
        if (!inFighter) continue;
        FighterSeen& f = out.back();
        for (const Json& c : o["components"]) {
            if (c["type"] == "MeshRenderer" && c["fields"]["skinned"] == true)
                f.skins.push_back(c["fields"]["material"].dump());
            if (c["type"] == "TextLabel" && path.ends_with("/Nickname/Text"))
                f.plate = c["fields"]["text"];
            if (c["type"] == "Image" && path.ends_with("/Nickname/Plate"))
                f.plateColour = c["fields"]["color"];
        }
    }
    return out;
}

// An object of a dump by its path; null when it is not there.
const Json* objectAt(const Json& dump, const std::string& path) {
    for (const Json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}
bool shown(const Json& dump, const std::string& path) {
    const Json* o = objectAt(dump, path);
    return o && (*o)["active"].get<bool>();
}
const Json* componentOf(const Json& object, const std::string& type) {
    for (const Json& c : object["components"])
        if (c["type"] == type) return &c["fields"];
    return nullptr;
}

// A member's own fighter as its dump shows it: view id, health and maximum (view 0: none).
struct OwnFighter {
    int view = 0, hp = 0, maxHp = 0;
};
OwnFighter ownFighter(const Json& dump, int member) {
    for (const Json& o : dump["objects"]) {
        if (o["path"] != "OnlineFighter") continue;
        const Json* v = componentOf(o, "NetworkView");
        const Json* p = componentOf(o, "L_P_Controller");
        if (v && p && (*v)["ownerMember"] == member)
            return {(*v)["viewId"].get<int>(), (*p)["DataPlayerGame"]["HP"].get<int>(),
                    (*p)["DataPlayerGame"]["MaxHp"].get<int>()};
    }
    return {};
}
bool holdsView(const Json& dump, int view) {
    for (const Json& o : dump["objects"])
        if (const Json* v = componentOf(o, "NetworkView"); v && (*v)["viewId"] == view) return true;
    return false;
}

class OnlineFightTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.start({"--idle-timeout", "10"})); }
    void TearDown() override {
        for (Game& g : games) {
            if (g.pid > 0) kill(g.pid, SIGKILL), waitpid(g.pid, nullptr, 0);
            if (HasFailure()) g.poll(), std::cerr << "--- " << g.name << "\n" << g.story;
        }
        if (HasFailure()) std::cerr << "--- brawler-roomd\n" << server.output();
    }

    // A game in the launcher that presses Play, on a profile that wears skin and nickname.
    Game& start(const std::string& name, int skin, const std::string& nickname, bool autopilot,
                const Json& more = Json::array()) {
        const fs::path profile = dir / (name + ".db");
        {
            ProfileStore store;
            EXPECT_TRUE(store.open(profile.string(), nullptr));
            store.setInt("selectedSkinIndex", skin);
            store.setString("nickname", nickname);
            store.save();
        }
        Json script = Json::array({{{"at", 0.5}, {"click", "PlayButton"}}});
        for (const Json& a : more) script.push_back(a);
        std::ofstream(dir / (name + ".json")) << script.dump();
        Game& g = games.emplace_back();
        g.name = name;
        g.trace = dir / (name + ".jsonl");
        g.follower = TraceFollower(g.trace);
        std::vector<std::string> args = {BRAWLER_BINARY,
                                         "--headless",
                                         "--quiet",
                                         "--scene",
                                         "Tavro-Launcher",
                                         "--server",
                                         "127.0.0.1:" + std::to_string(server.port()),
                                         "--seconds",
                                         "900",
                                         "--seed",
                                         std::to_string(games.size() + 3),
                                         "--script",
                                         (dir / (name + ".json")).string(),
                                         "--trace",
                                         g.trace.string(),
                                         "--profile",
                                         profile.string()};
        if (autopilot) args.push_back("--autopilot");
        g.pid = spawnQuiet(std::move(args));
        return g;
    }
    bool inRoom(int n) {
        return server.waitForLog("(" + std::to_string(n) + " in the room)", kPatience);
    }
    // Both games dump at the same moment (the end of their next frame); false when a dump did
    // not come.
    bool dumpBoth(Game& a, Game& b) {
        a.poll(), b.poll();
        const std::size_t na = a.dumps.size(), nb = b.dumps.size();
        kill(a.pid, SIGUSR1), kill(b.pid, SIGUSR1);
        return waitUntil(
            [&] {
                a.poll(), b.poll();
                return a.dumps.size() > na && b.dumps.size() > nb;
            },
            kPatience);
    }

    // One game dumps until a dump satisfies pred (every half second); false when none did.
    bool dumpUntil(Game& g, const std::function<bool(const Json&)>& pred) {
        return waitUntil(
            [&] {
                g.poll();
                const std::size_t n = g.dumps.size();
                kill(g.pid, SIGUSR1);
                if (!waitUntil([&] { return g.poll(), g.dumps.size() > n; }, kPatience))
                    return false;
                if (pred(g.dumps.back())) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                return false;
            },
            kPatience);
    }

    TempDir dir{"brawler-fight"};
    RoomdProcess server;
    std::deque<Game> games;
};

// Health only goes down, so an owner's dump that shows the same health twice, a quarter of a
// second apart, shows a health that has stood for longer than a stream period (1/20 s): by the
// second dump every other member must show it. Likewise an enemy alive on its owner at both
// dumps must be alive on the other member, and one that fell on its owner must fall or go there.
TEST_F(OnlineFightTest, AnEnemysHealthAndDeathAreItsOwnersOnBothMembers) {
    Game& a = start("a", 0, "Rina", true);
    ASSERT_TRUE(inRoom(1));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Game& b = start("b", 0, "Budi", true);
    ASSERT_TRUE(inRoom(2));
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!dumpBoth(a, b)) return false;
            return enemiesOf(a.dumps.back()).size() >= 20 && enemiesOf(b.dumps.back()).size() >= 20;
        },
        kPatience));

    std::map<const Game*, std::map<int, EnemySeen>> before;
    int compared = 0, hurt = 0, fell = 0;
    std::map<int, int> pendingFall;  // view id -> rounds since it fell on its owner
    for (int round = 0; round < 120 && !HasFailure(); ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ASSERT_TRUE(dumpBoth(a, b));
        std::map<const Game*, std::map<int, EnemySeen>> now = {{&a, enemiesOf(a.dumps.back())},
                                                               {&b, enemiesOf(b.dumps.back())}};
        for (auto [owner, other, member] : {std::tuple{&a, &b, 1}, std::tuple{&b, &a, 2}}) {
            for (const auto& [id, was] : before[owner]) {
                if (id / kViewBlock != member) continue;
                const auto is = now[owner].find(id);
                const auto copyWas = before[other].find(id);
                const auto copy = now[other].find(id);
                if (copyWas == before[other].end()) continue;  // not there yet on the other
                const bool alive = is != now[owner].end() && !is->second.dead;
                if (alive && !was.dead) {
                    ASSERT_NE(copy, now[other].end())
                        << "enemy " << id << " of member " << member
                        << " is alive on its owner (health " << is->second.hp
                        << ") and gone on the other member";
                    EXPECT_FALSE(copy->second.dead)
                        << "enemy " << id << " died on the other member only";
                }
                if (alive && is->second.hp == was.hp && copy != now[other].end()) {
                    EXPECT_EQ(copy->second.hp, is->second.hp)
                        << "enemy " << id << " of member " << member << " round " << round;
                    ++compared;
                    if (is->second.hp < was.hp || is->second.hp < 5) ++hurt;
                }
                if (!alive && !was.dead) pendingFall[id] = 0;
            }
        }
        // A fall on the owner shows on the other member within a round or two.
        for (auto it = pendingFall.begin(); it != pendingFall.end();) {
            const Game* other = it->first / kViewBlock == 1 ? &b : &a;
            const auto copy = now[other].find(it->first);
            if (copy == now[other].end() || copy->second.dead) {
                ++fell;
                it = pendingFall.erase(it);
            } else {
                EXPECT_LT(++it->second, 3)
                    << "enemy " << it->first << " fell on its owner and lives on the other member";
                ++it;
            }
        }
        before = std::move(now);
    }
    EXPECT_GT(compared, 100);
    EXPECT_GT(hurt, 0);
    EXPECT_GT(fell, 0);
    RecordProperty("compared", compared);
    RecordProperty("fell", fell);
}

TEST_F(OnlineFightTest, EachFighterWearsItsOwnersSkinAndPlateOnEveryMember) {
    Game& a = start("a", 1, "Rina", false);  // Crimson
    ASSERT_TRUE(inRoom(1));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Game& b = start("b", 3, "", false);  // Tiger, and no nickname
    ASSERT_TRUE(inRoom(2));
    const auto bothThere = [&] {
        return dumpBoth(a, b) && fightersOf(a.dumps.back()).size() == 2 &&
               fightersOf(b.dumps.back()).size() == 2;
    };
    ASSERT_TRUE(waitUntil(bothThere, kPatience));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a frame to dress them
    ASSERT_TRUE(dumpBoth(a, b));

    const std::map<int, std::string> skin = {{1, "SkinCrimson"}, {2, "SkinTiger"}};
    const std::map<int, std::string> plate = {{1, "Rina"}, {2, "Player 2"}};
    for (const Game* g : {&a, &b}) {
        std::map<int, Json> colours;
        for (const FighterSeen& f : fightersOf(g->dumps.back())) {
            SCOPED_TRACE(g->name + ", the fighter of member " + std::to_string(f.owner));
            ASSERT_TRUE(skin.count(f.owner));
            ASSERT_FALSE(f.skins.empty());
            for (const std::string& m : f.skins)
                EXPECT_NE(m.find(skin.at(f.owner)), std::string::npos) << m;
            EXPECT_EQ(f.plate, plate.at(f.owner));
            colours[f.owner] = f.plateColour;
        }
        ASSERT_EQ(colours.size(), 2u);
        EXPECT_NE(colours[1], colours[2]) << g->name;
    }
}

// A member that stands still in the arena is beaten down by the enemies: the K.O. screen
// comes up over the hidden controls, one interstitial is asked for, and the fighter stays down
// however long the screen shows. Rematch brings a fresh fighter of this member at 100 / 100 with
// its controls, and the other member sees that one in place of the old. (The host stands still
// too: its own rematch would reload the arena for the whole room.)
TEST_F(OnlineFightTest, ADefeatOnlineShowsTheKoScreenAndRematchBringsAFreshFighter) {
    Game& a = start("a", 0, "Rina", false);
    ASSERT_TRUE(inRoom(1));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Game& b = start("b", 2, "Budi", false, Json::array({{{"cue", 1}, {"click", "RematchButton"}}}));
    ASSERT_TRUE(inRoom(2));
    constexpr int me = 2;
    ASSERT_TRUE(dumpUntil(b, [](const Json& d) { return ownFighter(d, me).view != 0; }));
    ASSERT_TRUE(dumpUntil(b, [](const Json& d) { return shown(d, "CanvasTransisi/Panel/KO"); }))
        << "never beaten down";
    const Json down = b.dumps.back();
    const OwnFighter felled = ownFighter(down, me);
    ASSERT_NE(felled.view, 0);
    EXPECT_EQ(felled.hp, 0);
    EXPECT_FALSE(shown(down, "CanvasUI"));
    EXPECT_TRUE(shown(down, "CanvasTransisi/Panel/RematchButton"));
    EXPECT_TRUE(shown(down, "CanvasTransisi/Panel/LeaveButton"));
    EXPECT_EQ(b.interstitials, 1);
    // A while behind the screen, the enemies all round: still down, still one interstitial.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    ASSERT_TRUE(dumpUntil(b, [](const Json&) { return true; }));
    EXPECT_TRUE(shown(b.dumps.back(), "CanvasTransisi/Panel/KO"));
    EXPECT_EQ(ownFighter(b.dumps.back(), me).hp, 0) << "got up behind the K.O. screen";
    EXPECT_EQ(b.interstitials, 1) << "one interstitial a defeat";

    kill(b.pid, SIGUSR2);  // Rematch
    ASSERT_TRUE(dumpUntil(b, [&](const Json& d) {
        const OwnFighter f = ownFighter(d, me);
        return f.view != 0 && f.view != felled.view && shown(d, "CanvasUI");
    })) << "no fresh fighter after the rematch";
    const Json& back = b.dumps.back();
    const OwnFighter fresh = ownFighter(back, me);
    // Full health at the start: the enemies may have landed a blow or two since.
    EXPECT_EQ(fresh.hp + b.hurtAtDump.back(), 100);
    EXPECT_EQ(fresh.maxHp, 100);
    for (const char* control : {"CanvasUI/AttackButton", "CanvasUI/SkillButton",
                                "CanvasUI/JumpButton", "CanvasUI/FixedJoystick"})
        EXPECT_TRUE(shown(back, control)) << control;
    EXPECT_FALSE(shown(back, "CanvasTransisi/Panel/KO"));
    const Json* bar = objectAt(back, "CanvasUI/HealthBar/Text");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ((*componentOf(*bar, "TextLabel"))["text"], std::to_string(fresh.hp) + " / 100 HP");
    EXPECT_EQ(b.interstitials, 1);
    // The other member: the fresh fighter, and the felled one gone.
    EXPECT_TRUE(dumpUntil(
        a, [&](const Json& d) { return holdsView(d, fresh.view) && !holdsView(d, felled.view); }));
}

}  // namespace
}  // namespace brawler::test
