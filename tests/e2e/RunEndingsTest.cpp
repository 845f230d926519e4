// How runs answer what comes from outside while they play: signals that stop them, ask for a
// dump or give a cue, and an output that cannot be written.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/CueSignal.h"
#include "app/HeadlessRunner.h"
#include "app/QuitSignal.h"
#include "platform/core/World.h"
#include "platform/prefs/ProfileService.h"
#include "platform/prefs/ProfileStore.h"
#include "support/TempDir.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;

class RunEndingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        opt.scene = "scene1";
        opt.assetsDir = BRAWLER_ASSETS_DIR;
        opt.profilePath = (dir / "p.db").string();
    }
    void TearDown() override {
        QuitSignal::reset();
        CueSignal::reset();
    }
    TempDir dir{"brawler-endings"};
    RunOptions opt;
};

// Ctrl-C or SIGTERM at frame 10 of a long run: the run stops after that frame, the end-of-run
// dumps reach the trace and the profile holds the frame's writes.
TEST_F(RunEndingsTest, ASignalEndsAHeadlessRunCleanly) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        opt.frames = 100000000;
        opt.tracePath = (dir / "t.jsonl").string();
        opt.dumpAtEnd = true;
        HeadlessRunner runner(opt);
        runner.onWorldReady = [&](World& w) {
            w.frameEnd.push_back([&w, sig] {
                if (w.frameCount() != 10) return;
                w.service<ProfileService>().store().setInt("Uang", 4321);
                std::raise(sig);
            });
        };
        EXPECT_EQ(runner.run(), 128 + sig);
        const std::string trace = fileText(opt.tracePath);
        EXPECT_NE(trace.find(R"({"frame":11,"t":0.1833,"profile":{"Uang":4321)"), std::string::npos)
            << trace.substr(trace.size() > 300 ? trace.size() - 300 : 0);
        ProfileStore store;
        ASSERT_TRUE(store.open(opt.profilePath, nullptr));
        EXPECT_EQ(store.getInt("Uang", 0), 4321);
        QuitSignal::reset();
    }
}

// SIGUSR1 at frame 10 dumps the scene in the next frame; the cued dumps wait for their cue (and
// for their time, the one at 0.5 s), while the one on the clock alone is not held up by them.
TEST_F(RunEndingsTest, ADumpSignalDumpsTheSceneAndCuesReleaseTheActionsWaitingForThem) {
    opt.frames = 40;
    opt.tracePath = (dir / "t.jsonl").string();
    opt.scriptPath = (dir / "s.json").string();
    std::ofstream(opt.scriptPath) << R"([{"cue": 1, "dump": "Player"},
        {"at": 0.5, "cue": 2, "dump": "CanvasUI"}, {"at": 0.1, "dump": "Player"}])";
    HeadlessRunner runner(opt);
    runner.onWorldReady = [&](World& w) {
        w.frameEnd.push_back([&w] {
            if (w.frameCount() == 10) std::raise(SIGUSR1);
            if (w.frameCount() == 20 || w.frameCount() == 22) std::raise(SIGUSR2);
        });
    };
    EXPECT_EQ(runner.run(), 0);
    std::vector<std::pair<int, std::size_t>> dumps;  // frame, objects
    std::istringstream in(fileText(opt.tracePath));
    for (std::string l; std::getline(in, l);) {
        const nlohmann::json j = nlohmann::json::parse(l);
        if (j.contains("dump")) dumps.emplace_back(j["frame"], j["dump"]["objects"].size());
    }
    ASSERT_EQ(dumps.size(), 4u) << fileText(opt.tracePath).substr(0, 300);
    EXPECT_EQ(dumps[0].first, 6);
    EXPECT_EQ(dumps[1].first, 11);
    EXPECT_EQ(dumps[2].first, 21);
    EXPECT_EQ(dumps[3].first, 30);
    EXPECT_GT(dumps[1].second, dumps[0].second + dumps[3].second);  // the whole scene
    EXPECT_EQ(dumps[0].second, dumps[2].second);                    // the fighter, twice
}

TEST_F(RunEndingsTest, ATraceThatCannotBeWrittenFailsTheRun) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    opt.frames = 30;
    opt.tracePath = "/dev/full";  // every write: no space left on the device
    opt.dumpAtEnd = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(HeadlessRunner(opt).run(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not write the trace file /dev/full (No space left on device)"),
              std::string::npos)
        << err;
}

}  // namespace
}  // namespace brawler::test
