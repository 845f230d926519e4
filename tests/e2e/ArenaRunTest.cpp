#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/TypeRegistry.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;

// Runs the real game headless on the arena and reads its trace back.
class ArenaRunTest : public ::testing::Test {
  protected:
    // Script, profile, trace and output all live in the fixture's folder, so a second run in the
    // same test would reuse the profile and replace the output. Pass out to receive what the game
    // printed, with stdout and stderr together.
    std::vector<Json> run(const std::string& args, std::string* out = nullptr) {
        const std::string cmd = std::string(BRAWLER_BINARY) +
                                " --headless --quiet --scene scene1 --profile " +
                                (dir / "p.db").string() + " --trace " + (dir / "t.jsonl").string() +
                                " " + args + " >" + (dir / "out.txt").string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        // A failed run is reported but does not stop here, so the caller still gets whatever trace
        // lines exist. A run ended by a signal counts as failed too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        if (out) {
            std::ifstream o(dir / "out.txt");
            std::stringstream ss;
            ss << o.rdbuf();
            *out = ss.str();
        }
        std::vector<Json> lines;
        std::ifstream in(dir / "t.jsonl");
        // Parsing throws on a malformed line, so a damaged trace fails the test instead of being
        // skipped.
        for (std::string l; std::getline(in, l);) lines.push_back(Json::parse(l));
        return lines;
    }
    // Returns the fields of the first component of that type on an object with that path, or null.
    // The pointer leads into dump, so the parsed lines must outlive it. Objects may share a path,
    // so this suits unique ones such as Player.
    static const Json* component(const Json& dump, const std::string& path,
                                 const std::string& type) {
        for (const Json& o : dump["objects"])
            if (o["path"] == path)
                for (const Json& c : o["components"])
                    if (c["type"] == type) return &c["fields"];
        return nullptr;
    }
    TempDir dir{"brawler-arena"};
};

TEST_F(ArenaRunTest, SkillAttackHazardAndPickupShowInTheTrace) {
    // The stream is a temporary, so the script is complete on disk before the game starts.
    std::ofstream(dir / "s.json") << R"([
        {"at": 1.0, "key": "Space"},
        {"at": 2.0, "pointer": 0},
        {"at": 2.02, "dump": "Player"},
        {"at": 2.5, "dump": "Player"},
        {"at": 2.5, "dump": "CanvasUI"},
        {"at": 3.0, "axis": "Vertical", "value": 1.0, "for": 1.5},
        {"at": 5.0, "dump": "CanvasUI"}])";
    const auto lines = run("--seconds 6 --dump-at-end --script " + (dir / "s.json").string());
    // These pointers lead into lines, which is const and stays in place for the whole test.
    std::vector<const Json*> dumps;
    bool trigger = false, hitted = false, errors = false;
    const Json* profile = nullptr;
    for (const Json& l : lines) {
        // Trace order gives the indexes: 0 is Player at 2.02, 1 is Player at 2.5, 2 and 3 are
        // CanvasUI at 2.5 and 5.0, and 4 is the dump at the end.
        if (l.contains("dump")) dumps.push_back(&l);
        if (l.contains("log") && l["log"] == "Trigger") trigger = true;
        if (l.contains("log") && l["log"].get<std::string>().starts_with("Hitted with "))
            hitted = true;
        if (l.contains("error")) errors = true;
        if (l.contains("profile")) profile = &l["profile"];
    }
    ASSERT_EQ(dumps.size(), 5u);  // four from the script, one at the end
    const Json* anim = component((*dumps[0])["dump"], "Player", "Animator");
    ASSERT_NE(anim, nullptr);
    const Json& asked = (*anim)["written"];
    // Each bool adds 0 or 1, so the sum proves that the click asked for exactly one of the three
    // attacks, whichever it was.
    EXPECT_EQ(asked["PunchTrigger"].get<bool>() + asked["KickTrigger"].get<bool>() +
                  asked["UppercutTrigger"].get<bool>(),
              1)
        << asked.dump();
    const Json* fighter = component((*dumps[1])["dump"], "Player", "L_P_Controller");
    ASSERT_NE(fighter, nullptr);
    EXPECT_TRUE((*fighter)["isSkillActive"].get<bool>());
    // The skill key goes down at 1.0 and this dump is at 2.5, so 1.5 s have passed: 60 - 1.5 =
    // 58.5. The tolerance covers about three frames at 60 per second.
    EXPECT_NEAR((*fighter)["timer"].get<double>(), 58.5, 0.05);
    EXPECT_EQ((*fighter)["damageMultiplier"], 5);
    // With 58.5 s left the label shows 59, so the value is not simply cut to whole seconds.
    EXPECT_EQ((*component((*dumps[2])["dump"], "CanvasUI/cooldownText", "TextLabel"))["text"],
              "Cooldown: 59");
    EXPECT_TRUE(trigger);
    EXPECT_TRUE(hitted);
    EXPECT_EQ((*component((*dumps[3])["dump"], "CanvasUI/HealthBar/Text", "TextLabel"))["text"],
              "70 / 100 HP");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ((*profile)["Uang"], 50);
    EXPECT_FALSE(errors);
}

// Live enemies are counted in the scene (a fallen one still there, or a handle to one that is
// gone, does not count); a K.O. at 28 s ends the match on the K.O. screen over an empty arena.
TEST_F(ArenaRunTest, TheAutopilotFacesTenLiveEnemiesUntilAKoEndsTheMatch) {
    std::string out;
    std::ofstream script(dir / "s.json");
    script << "[";
    // Dumps at 5, 10, 15, 20 and 25 s, all before the K.O. The trailing comma is valid because
    // more entries follow.
    for (int i = 1; i <= 5; ++i) script << R"({"at": )" << i * 5 << R"(, "dump": true},)";
    script << R"({"at": 28, "call": "Player", "component": "L_P_Controller", "op": "v_OnHit",
                  "arg": 1000},
                 {"at": 30.5, "dump": true}])";
    // script stays in scope to the end of the test, so it is closed by hand; otherwise the game
    // could read an unfinished file.
    script.close();
    const auto lines = run("--autopilot --seconds 32 --script " + (dir / "s.json").string(), &out);
    std::vector<int> live;
    const Json* last = nullptr;
    for (const Json& l : lines) {
        EXPECT_FALSE(l.contains("error")) << l.dump();
        if (!l.contains("dump")) continue;
        int n = 0;
        // Enemies share their path ("Grunt"): read each object's own components.
        for (const Json& o : l["dump"]["objects"])
            if (o["tag"] == "Musuh" && o["active"] == true)
                for (const Json& c : o["components"])
                    if (c["type"] == "AIMusuhController" && !c["fields"]["Dead"].get<bool>()) ++n;
        live.push_back(n);
        last = &l["dump"];
    }
    ASSERT_EQ(live.size(), 6u);
    // The last dump, taken after the K.O., is left out of both bounds. Ten must be reached and
    // never exceeded, while a dump that catches fallen enemies not yet replaced may show as few as
    // five.
    EXPECT_EQ(*std::max_element(live.begin(), live.end() - 1), 10);
    EXPECT_GE(*std::min_element(live.begin(), live.end() - 1), 5);
    EXPECT_EQ(live.back(), 0);
    // Looks in the last dump and gives false for a missing object as well as for an inactive one.
    auto shown = [&](const char* path) {
        for (const Json& o : (*last)["objects"])
            if (o["path"] == path) return o["active"].get<bool>();
        return false;
    };
    EXPECT_TRUE(shown("CanvasTransisi/Panel/KO"));
    EXPECT_FALSE(shown("CanvasUI"));
    // "autopilot: 32 s played, N enemies defeated, M money picked up, defeated K times, ..."
    int played = 0, defeated = 0, money = 0, times = 0, matches = 0, blows = 0;
    // sscanf matches from the very start of the output and returns the number of values it read.
    // Any text printed before the summary would therefore give fewer than 6.
    ASSERT_EQ(std::sscanf(out.c_str(),
                          "autopilot: %d s played, %d enemies defeated, %d money picked up, "
                          "defeated %d times, %d matches, %d blows taken",
                          &played, &defeated, &money, &times, &matches, &blows),
              6)
        << out;
    EXPECT_EQ(played, 32);
    // Lower bounds, because the exact numbers depend on how the fight goes.
    EXPECT_GE(defeated, 3);
    EXPECT_GE(times, 1);
    EXPECT_GE(matches, 1);
}

// The K.O. screen's figures are the match's: what the autopilot, watching on its own, counted
// (enemies going down, money coming in) and the time of the K.O. The run ends on the K.O.
// screen half a second after it comes up, before the autopilot's rematch and before loot can
// fall onto the fallen fighter (what he picks up lying there goes to his money, not to the
// match's figures), so both counted the same match.
TEST_F(ArenaRunTest, TheKoFiguresAreWhatTheMatchBroughtAsTheAutopilotCountedIt) {
    std::string out;
    std::ofstream(dir / "s.json") << R"([{"at": 24, "call": "Player", "component": "L_P_Controller",
                                          "op": "v_OnHit", "arg": 1000}])";
    const auto lines =
        run("--autopilot --seconds 24.5 --dump-at-end --script " + (dir / "s.json").string(), &out);
    int played = 0, defeated = 0, money = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "autopilot: %d s played, %d enemies defeated, %d money",
                          &played, &defeated, &money),
              3)
        << out;
    const Json* dump = nullptr;
    for (const Json& l : lines)
        if (l.contains("dump")) dump = &l["dump"];
    ASSERT_NE(dump, nullptr);
    const Json* figures = component(*dump, "CanvasTransisi", "MatchSummary");
    ASSERT_NE(figures, nullptr);
    EXPECT_TRUE((*figures)["over"].get<bool>());
    EXPECT_GE(defeated, 2);  // a match with something to count
    EXPECT_EQ((*figures)["defeated"], defeated);
    EXPECT_EQ((*figures)["moneyPickedUp"], money);
    EXPECT_NEAR((*figures)["seconds"].get<double>(), 24.0, 0.1);
    auto text = [&](const char* path) {
        return (*component(*dump, path, "TextLabel"))["text"].get<std::string>();
    };
    EXPECT_EQ(text("CanvasTransisi/Panel/Figures/Time"), "0:24");
    EXPECT_EQ(text("CanvasTransisi/Panel/Figures/Defeated"), std::to_string(defeated));
    EXPECT_EQ(text("CanvasTransisi/Panel/Figures/Money"), std::to_string(money));
}

}  // namespace
}  // namespace brawler::test
