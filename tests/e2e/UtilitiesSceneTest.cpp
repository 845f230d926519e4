#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The utilities sample scene run by the real game: the bouncing body, the spawned crate and the
// ghost layer, read back from the trace.
class UtilitiesSceneTest : public ::testing::Test {
  protected:
    // Runs the scene for `seconds` with the given script; returns the trace's dumps.
    std::vector<json> runDumps(const json& script, double seconds) {
        std::ofstream(dir / "script.json") << script.dump();
        const std::string cmd =
            std::string(BRAWLER_BINARY) + " --headless --quiet --scene utilities --seconds " +
            std::to_string(seconds) + " --profile " + (dir / "p.db").string() + " --script " +
            (dir / "script.json").string() + " --trace " + (dir / "t.jsonl").string() + " 2>" +
            (dir / "stderr.txt").string() + " >/dev/null";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        std::vector<json> dumps;
        std::ifstream in(dir / "t.jsonl");
        for (std::string line; std::getline(in, line);) {
            const json j = json::parse(line);
            EXPECT_FALSE(j.contains("error")) << line;
            if (j.contains("dump")) dumps.push_back(j);
        }
        return dumps;
    }
    static const json* object(const json& dump, const std::string& path) {
        for (const json& o : dump["dump"]["objects"])
            if (o["path"] == path) return &o;
        return nullptr;
    }
    static const json* fields(const json& o, const std::string& type) {
        for (const json& c : o["components"])
            if (c["type"] == type) return &c["fields"];
        return nullptr;
    }
    TempDir dir{"brawler-e2e-utilities"};
};

TEST_F(UtilitiesSceneTest, TheBouncerTurnsAtItsTwoHeightsAndTheCrateIsThereFromTheFirstFrame) {
    json script = json::array({{{"at", 0.0}, {"dump", true}}, {{"at", 3.0}, {"dump", true}}});
    for (int i = 1; i <= 32; ++i) script.push_back({{"at", 0.25 * i}, {"dump", "Bouncer"}});
    const std::vector<json> dumps = runDumps(script, 8.1);
    ASSERT_GE(dumps.size(), 34u);

    // The first frame: the copy stands where the spawner puts it, at the top level.
    const json& first = dumps[0];
    ASSERT_EQ(first["frame"], 0);
    const json* crate = object(first, "DropCrate");
    ASSERT_NE(crate, nullptr) << first.dump();
    EXPECT_NEAR((*crate)["position"][0].get<double>(), 4.0, 1e-3);
    EXPECT_NEAR((*crate)["position"][1].get<double>(), 2.5, 0.05);
    EXPECT_NEAR((*crate)["position"][2].get<double>(), 1.0, 1e-3);
    EXPECT_NE(fields(*crate, "BoxCollider"), nullptr);
    int copies = 0;
    for (const json& o : first["dump"]["objects"]) copies += o["name"] == "DropCrate";
    EXPECT_EQ(copies, 1);

    // The bouncer goes between 1 and 3 (speed 2), overshooting by at most a frame's step.
    struct Sample {
        double y, direction;
    };
    std::vector<Sample> s;
    for (const json& d : dumps) {
        if (d["dump"]["objects"].size() != 1) continue;  // the full dumps
        const json* b = object(d, "Bouncer");
        ASSERT_NE(b, nullptr);
        s.push_back({(*b)["position"][1].get<double>(),
                     (*fields(*b, "SphereMovement"))["direction"].get<double>()});
    }
    ASSERT_EQ(s.size(), 32u);
    const double step = 2.0 / 60.0 + 1e-3;
    // Samples are a quarter second apart, well under half a sweep: between two samples the body
    // either kept going the way it was or turned once, and a turn lies between two samples near it.
    int tops = 0, bottoms = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        EXPECT_GE(s[i].y, 1.0 - step) << i;
        EXPECT_LE(s[i].y, 3.0 + step) << i;
        if (i == 0) continue;
        if (s[i].direction == s[i - 1].direction) {
            EXPECT_GT((s[i].y - s[i - 1].y) * s[i].direction, 0.0)
                << "sample " << i << " moved the wrong way";
        } else if (s[i].direction < 0.0) {
            ++tops;
            EXPECT_GT(std::min(s[i - 1].y, s[i].y), 2.4) << "turned down early at sample " << i;
        } else {
            ++bottoms;
            EXPECT_LT(std::max(s[i - 1].y, s[i].y), 1.6) << "turned up early at sample " << i;
        }
    }
    EXPECT_GE(tops, 3);
    EXPECT_GE(bottoms, 3);

    // By 3 s the ghost ball has fallen through the layer-2 shelf onto the floor, while the
    // ordinary ball rests on the shelf (top at 1.3), and the post has its capsule.
    const auto atThree = std::find_if(dumps.begin(), dumps.end(), [](const json& d) {
        return d["dump"]["objects"].size() > 1 && d["t"] > 1.0;
    });
    ASSERT_NE(atThree, dumps.end());
    const json* ghost = object(*atThree, "GhostBall");
    const json* solid = object(*atThree, "SolidBall");
    ASSERT_TRUE(ghost && solid);
    EXPECT_NEAR((*ghost)["position"][1].get<double>(), 0.4, 0.05);
    EXPECT_NEAR((*solid)["position"][1].get<double>(), 1.7, 0.05);
    const json* capsule = fields(*object(*atThree, "Post"), "CapsuleCollider");
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ((*capsule)["direction"], 1);
    EXPECT_NEAR((*capsule)["radius"].get<double>(), 0.5, 1e-4);
    EXPECT_NEAR((*capsule)["height"].get<double>(), 2.0, 1e-4);
}

}  // namespace
}  // namespace brawler::test
