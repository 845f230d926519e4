#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TestWorld.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode;
    std::string stderrText;
};

class HeadlessRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("brawler-e2e-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Result run(const std::string& args) {
        const std::string err = (dir / "stderr.txt").string();
        const std::string cmd = std::string(BRAWLER_BINARY) + " --headless --quiet --profile " +
                                (dir / "p.db").string() + " " + args + " 2>" + err + " >/dev/null";
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(err)};
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
};

TEST_F(HeadlessRunTest, ARunWritesTheSceneLineAndTheSameSeedGivesTheSameTraceByteForByte) {
    std::ofstream(dir / "script.json")
        << R"([{"at": 0.5, "key": "Space"}, {"at": 0.5, "pointer": 0},
        {"at": 0.75, "axis": "Vertical", "value": 1, "for": 0.25}, {"at": 1.0, "dump": true}])";
    const std::string common =
        "--scene scene1 --seed 7 --seconds 20 --autopilot --dump-at-end --script " +
        (dir / "script.json").string();
    ASSERT_EQ(run(common + " --trace " + (dir / "a.jsonl").string()).exitCode, 0);
    fs::remove(dir / "p.db");  // both runs start from a fresh profile
    ASSERT_EQ(run(common + " --trace " + (dir / "b.jsonl").string()).exitCode, 0);
    const std::string a = slurp(dir / "a.jsonl");
    EXPECT_EQ(a, slurp(dir / "b.jsonl"));
    EXPECT_EQ(a.rfind(R"({"frame":0,"t":0.0,"scene":"scene1"})", 0), 0u) << a.substr(0, 200);
    EXPECT_NE(a.find(R"({"frame":60,"t":1.0,"dump":{"scene":"scene1")"), std::string::npos);
    EXPECT_NE(a.find(R"({"frame":1200,"t":20.0,"profile":{)"), std::string::npos);
}

TEST_F(HeadlessRunTest, BadArgumentsAndFilesExitWithTwoAndOneMessage) {
    fs::create_directories(dir / "assets/scenes");
    std::ofstream(dir / "assets/scenes/scene1.json")
        << R"({"objects": [{"name": "A", "colour": "red"}]})";
    std::ofstream(dir / "bad-script.json") << R"([{"at": 1, "key": "Nope"}])";
    struct Case {
        std::string args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--scene scene1 --assets " + (dir / "assets").string() + " --frames 1",
         "scene1.json: $.objects[0]: unknown field \"colour\""},
        {"--scene nowhere --frames 1", "nowhere.json: cannot be read"},
        {"--script " + (dir / "bad-script.json").string(),
         "bad-script.json: $[0]: unknown key \"Nope\""},
        {"--frames -3", "--frames"},
        {"--seconds 1 --frames 5", "excludes"},
        {"--trace /nonexistent-dir/t.jsonl", "cannot write the trace file"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << c.args << "\n"
                                                                   << r.stderrText;
    }
}

}  // namespace
}  // namespace brawler::test
