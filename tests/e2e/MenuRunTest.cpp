/*
 * Runs the game binary headless through the shell and checks menu behaviour from what the process
 * leaves behind. A test may first seed the profile database, then hands a timed script of clicks,
 * ad results and dumps to a run, which writes a JSON-lines trace. The fixture parses that trace
 * into one shared list, and its query helpers read only that list, so they mean something only
 * after a run. The profile and settings live in the test's temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/prefs/ProfileStore.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;
using J = nlohmann::json;

// Headless runs of the real game opening on its first scene, the main menu.
class MenuRun : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(dir / "config"); }

    // Must be called before run, since the game opens the same p.db when it starts. A failed open
    // ends only this helper, not the calling test.
    void profile(const std::vector<std::pair<std::string, int>>& values) {
        ProfileStore store;
        ASSERT_TRUE(store.open((dir / "p.db").string(), nullptr));
        for (const auto& [k, v] : values) store.setInt(k, v);
        store.save();
    }
    // Runs with the script; the trace is read back as one JSON value a line.
    void run(const std::string& script, double seconds, const std::string& env = "") {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the game starts.
        std::ofstream(dir / "script.json") << script;
        // The shell takes env as an assignment in front of the command, so it reaches only this
        // process; when empty it leaves a harmless space.
        const std::string cmd = env + " XDG_CONFIG_HOME=" + (dir / "config").string() + " " +
                                BRAWLER_BINARY + " --headless --profile " +
                                (dir / "p.db").string() + " --seconds " + std::to_string(seconds) +
                                " --dump-at-end --script " + (dir / "script.json").string() +
                                " --trace " + (dir / "t.jsonl").string() + " >" +
                                (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fileText(dir / "err.txt");
        // A test may run the game several times; without this, counts would add up over the runs.
        lines.clear();
        std::ifstream in(dir / "t.jsonl");
        for (std::string l; std::getline(in, l);) lines.push_back(J::parse(l));
    }
    int count(const char* key, const std::string& value) const {
        int n = 0;
        // The key is tested first because indexing a const JSON object with an absent key is
        // undefined; the result adds 0 or 1.
        for (const J& l : lines) n += l.contains(key) && l[key] == value;
        return n;
    }
    // The fields of one component in the first dump that holds that object path.
    J fields(const std::string& path, const char* type) const {
        for (const J& l : lines) {
            if (!l.contains("dump")) continue;
            for (const J& o : l["dump"]["objects"])
                if (o["path"] == path)
                    for (const J& c : o["components"])
                        if (c["type"] == type) return c["fields"];
        }
        // A null value means no dump held that path with that component, which callers can test
        // with is_null.
        return {};
    }
    J lastProfile() const {
        // Searches from the end, so the newest profile wins when the trace holds several.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->contains("profile")) return (*it)["profile"];
        return {};
    }
    TempDir dir{"brawler-menu"};
    std::vector<J> lines;
};

TEST_F(MenuRun, BuyingASquadMemberWatchingTwoAdsAndTheProfileLink) {
    // The purchase at 0.5 s uses up the whole 3000, so the label dumped at 0.6 s reads 0. Two
    // completed ads then add 200 apiece: 0, 200, 400, as the two log lines and the final profile
    // show.
    profile({{"Uang", 3000}});
    run(R"([{"at": 0.5, "click": "BuySquadButton"},
            {"at": 0.6, "dump": "CanvasMenu"}, {"at": 0.6, "dump": "Squad0"},
            {"at": 1.5, "click": "AdButton"}, {"at": 2.0, "ad": "complete"},
            {"at": 3.5, "click": "AdButton"}, {"at": 4.0, "ad": "complete"},
            {"at": 4.5, "click": "ProfileButton"}])",
        5.0);
    EXPECT_EQ(lines.front(), J::parse(R"({"frame":0,"t":0.0,"scene":"menu"})"));
    EXPECT_EQ(fields("CanvasMenu/MoneyPanel/MoneyLabel", "TextLabel")["text"], "Uang: 0");
    EXPECT_EQ(fields("CanvasMenu/SquadPanel/SquadLabel", "TextLabel")["text"], "Squad Kamu : 1/6");
    EXPECT_FALSE(fields("Squad0", "AIMusuhController").is_null());  // on the stage
    EXPECT_EQ(count("ad", "rewarded"), 2);
    EXPECT_EQ(count("ad", "completed"), 2);
    EXPECT_EQ(count("log", "Pref: 200"), 1);
    EXPECT_EQ(count("log", "Pref: 400"), 1);
    EXPECT_EQ(count("url", "https://www.tiktok.com/@qoringamedev"), 1);
    EXPECT_EQ(lastProfile()["Uang"], 400);
    EXPECT_EQ(lastProfile()["squadcount"], 1);
}

TEST_F(MenuRun, ASkinBoughtInTheMenuIsWornInTheArena) {
    // Exactly enough for the skin: 1200 goes to 0, and row 2 becomes both the selected index and
    // the owned ItemMaterial_2.
    profile({{"Uang", 1200}});
    run(R"([{"at": 0.3, "click": "SkinShopButton"},
            {"at": 1.0, "click": "CanvasNotif/SkinShopPanel/List/ItemRow[2]/BuyButton"},
            {"at": 1.2, "click": "PlayButton"}, {"at": 2.0, "dump": "Player"}])",
        2.1);
    EXPECT_EQ(count("scene", "scene1"), 1);
    EXPECT_EQ(fields("Player/Model/Hips/Spine/Chest", "MeshRenderer")["material"],
              "material:SkinCamo");
    EXPECT_EQ(lastProfile()["selectedSkinIndex"], 2);
    EXPECT_EQ(lastProfile()["ItemMaterial_2"], 1);
    EXPECT_EQ(lastProfile()["Uang"], 0);
}

TEST_F(MenuRun, TheAdKeyIsInNothingTheGameWrites) {
    // The long run of one letter is what the search below looks for, so a leak is found even if
    // the key's ends are cut off.
    const std::string key = "K3y-" + std::string(78, 'Q') + "-end";  // 86 characters
    const std::string script =
        R"([{"at": 1.5, "click": "AdButton"}, {"at": 2.0, "ad": "skip"}, {"at": 2.1, "dump": true}])";
    struct Case {
        std::string env, settings;
    };
    const Case cases[] = {
        {"BRAWLER_AD_KEY=" + key, ""},
        {"", R"({"adSdkKey": ")" + key + R"("})"},
        {"",
         R"({"adSdkKey": "has spaces )" + key + R"("})"},  // refused: the message must not quote it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env + c.settings);
        fs::create_directories(dir / "config/brawler");
        std::ofstream(dir / "config/brawler/settings.json") << c.settings;
        // With no settings text the file is removed, so the key can come from the environment
        // alone.
        if (c.settings.empty()) fs::remove(dir / "config/brawler/settings.json");
        run(script, 2.2, c.env);
        // Shows that the ad was really requested and skipped, so the searches below cover a run
        // that went through the ad code.
        EXPECT_EQ(count("ad", "skipped"), 1);
        for (const char* f : {"t.jsonl", "out.txt", "err.txt", "p.db", "p.db-wal"})
            EXPECT_EQ(fileText(dir / f).find(std::string(78, 'Q')), std::string::npos) << f;
    }
    // Each run overwrites err.txt, so this reads the last case, the refused key.
    EXPECT_NE(fileText(dir / "err.txt").find("\"adSdkKey\": expected letters, digits and hyphens"),
              std::string::npos);
}

}  // namespace
}  // namespace brawler::test
