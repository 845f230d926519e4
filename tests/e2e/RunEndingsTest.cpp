// How runs end when something outside the game stops them or an output cannot be written.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/HeadlessRunner.h"
#include "app/QuitSignal.h"
#include "platform/core/World.h"
#include "platform/prefs/ProfileService.h"
#include "platform/prefs/ProfileStore.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;

class RunEndingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("brawler-endings-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        opt.scene = "scene1";
        opt.assetsDir = BRAWLER_ASSETS_DIR;
        opt.profilePath = (dir / "p.db").string();
        opt.quietLog = true;
    }
    void TearDown() override {
        QuitSignal::reset();
        fs::remove_all(dir);
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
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
        const std::string trace = slurp(opt.tracePath);
        EXPECT_NE(trace.find(R"({"frame":11,"t":0.1833,"profile":{"Uang":4321)"), std::string::npos)
            << trace.substr(trace.size() > 300 ? trace.size() - 300 : 0);
        ProfileStore store;
        ASSERT_TRUE(store.open(opt.profilePath, nullptr));
        EXPECT_EQ(store.getInt("Uang", 0), 4321);
        QuitSignal::reset();
    }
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
