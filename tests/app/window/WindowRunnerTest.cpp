// The windowed runner in this process: how a run ends, the real frame time and its clamp.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "app/QuitSignal.h"
#include "app/WindowRunner.h"
#include "platform/core/World.h"
#include "platform/prefs/ProfileService.h"
#include "platform/prefs/ProfileStore.h"
#include "platform/render/RenderTestSupport.h"
#include "support/TempDir.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;

// Shared ground for the tests here: a temporary folder and the two option sets that WindowRunner
// takes. The folder is declared first because the constructor builds the profile and settings
// paths from it. No end of the run is set here, so a test either sets frames or seconds or ends
// the run from its own hook.
struct RunnerSetup {
    TempDir dir{"brawler-wrun"};
    RunOptions run;
    WindowRunOptions win;
    RunnerSetup() {
        // The last argument 0 keeps a driver already set in the environment, so these tests can be
        // watched on a real display without editing them.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        run.scene = "hud";
        run.assetsDir = renderData();
        run.profilePath = (dir / "p.db").string();
        win.window.width = 320;
        win.window.height = 180;
        win.window.vsync = false;
        // Nothing writes this file, so no stored settings can change the size or vsync chosen
        // above.
        win.settingsPath = (dir / "none.json").string();
    }
};

// A machine without a usable graphics context must skip these tests, not fail them. The probe
// window closes again on return, before the runner opens its own.
bool canOpenWindow() {
    Window w;
    std::string err;
    WindowOptions o;
    o.width = 64, o.height = 64, o.msaa = 0;
    return w.open(o, err);
}

TEST(WindowRunnerTest, TheGameQuittingEndsTheRunAndTheProfileIsSaved) {
    if (!canOpenWindow()) GTEST_SKIP() << "no GLES context here";
    RunnerSetup s;
    WindowRunner runner(s.run, s.win);
    std::uint64_t lastFrame = 0;
    runner.onWorldReady = [&](World& w) {
        w.frameEnd.push_back([&w, &lastFrame] {
            lastFrame = w.frameCount();
            // Frames count from 0, so this is the end of the fifth frame; a sixth would leave 5 in
            // lastFrame.
            if (w.frameCount() == 4) {
                w.service<ProfileService>().store().setInt("Uang", 77);
                w.quit();
            }
        });
    };
    ASSERT_EQ(runner.run(), 0);
    EXPECT_EQ(lastFrame, 4u);  // no frame after the request
    // The runner is still alive here, so the value must have reached the file by the time run()
    // returned. The default of 0 can't be mistaken for the 77 stored above.
    ProfileStore store;
    ASSERT_TRUE(store.open(s.run.profilePath, nullptr));
    EXPECT_EQ(store.getInt("Uang", 0), 77);
}

TEST(WindowRunnerTest, TheWindowsCloseButtonEndsTheRun) {
    if (!canOpenWindow()) GTEST_SKIP() << "no GLES context here";
    RunnerSetup s;
    WindowRunner runner(s.run, s.win);
    std::uint64_t frames = 0;
    runner.onWorldReady = [&](World& w) {
        w.frameEnd.push_back([&w, &frames] {
            frames = w.frameCount() + 1;
            // The event is queued at the end of frame 2, the third one, and has to be taken before
            // another frame ends, or the count would reach 4.
            if (frames == 3) {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        });
    };
    ASSERT_EQ(runner.run(), 0);
    EXPECT_EQ(frames, 3u);
}

TEST(WindowRunnerTest, FramesUseTheRealTimeButAStallCountsAsATenthOfASecond) {
    if (!canOpenWindow()) GTEST_SKIP() << "no GLES context here";
    RunnerSetup s;
    s.win.frames = 8;
    WindowRunner runner(s.run, s.win);
    std::vector<double> dts;
    runner.onWorldReady = [&](World& w) {
        w.frameEnd.push_back([&w, &dts] {
            dts.push_back(w.deltaTime());
            // A sleep at the end of frame i lengthens the delta of frame i + 1: the 350 ms after
            // frame 3 show up in dts[4], cut to 0.1. The first delta follows no sleep, so the loop
            // below starts at 1.
            if (w.frameCount() == 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(350));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
    };
    ASSERT_EQ(runner.run(), 0);
    ASSERT_EQ(dts.size(), 8u);
    EXPECT_DOUBLE_EQ(dts[4], 0.1);  // the frame after the stall
    for (std::size_t i = 1; i < dts.size(); ++i) {
        if (i == 4) continue;
        EXPECT_GE(dts[i], 0.015) << i;  // real time, not a fixed 1/60
        EXPECT_LE(dts[i], 0.1) << i;    // a loaded machine may clamp others too
    }
}

// Without vsync nothing else paces the frames: they are held to the display's refresh (60 Hz
// when it is unknown, as offscreen), so a game second is about 60 frames, not thousands.
TEST(WindowRunnerTest, WithoutVsyncTheFrameRateIsHeldToTheRefreshRate) {
    if (!canOpenWindow()) GTEST_SKIP() << "no GLES context here";
    RunnerSetup s;
    s.win.seconds = 0.5;
    WindowRunner runner(s.run, s.win);
    std::uint64_t frames = 0;
    runner.onWorldReady = [&](World& w) {
        w.frameEnd.push_back([&w, &frames] { frames = w.frameCount() + 1; });
    };
    ASSERT_EQ(runner.run(), 0);
    // Half a second at 60 Hz is 30 frames; the limit leaves two to spare.
    EXPECT_LE(frames, 32u) << "each frame lasts at least 1/60 s";
}

TEST(WindowRunnerTest, AScreenshotThatIsNotWrittenFailsTheRun) {
    if (!canOpenWindow()) GTEST_SKIP() << "no GLES context here";
    RunnerSetup s;
    struct Case {
        const char* what;
        double seconds;
        Screenshot shot;
    };
    const Case cases[] = {
        {"a folder that does not exist", -1.0, {"/nonexistent-dir/shot.png", 0.05}},
        {"a time after the end", 0.1, {(s.dir / "late.png").string(), 5.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRunOptions win = s.win;
        win.seconds = c.seconds;
        win.screenshots = {c.shot};
        // Capturing starts before the runner is made and is collected before the checks, so a
        // failed check still prints to the real stderr.
        testing::internal::CaptureStderr();
        EXPECT_EQ(WindowRunner(s.run, win).run(), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.shot.path), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(c.shot.path));
    }
}

TEST(WindowRunnerTest, ASignalEndsAWindowedRunAndTheProfileIsSaved) {
    if (!canOpenWindow()) GTEST_SKIP() << "no GLES context here";
    RunnerSetup s;
    WindowRunner runner(s.run, s.win);
    runner.onWorldReady = [&](World& w) {
        w.frameEnd.push_back([&w] {
            if (w.frameCount() != 3) return;
            w.service<ProfileService>().store().setInt("Uang", 91);
            // raise() returns only after the handler has run, so the request is already pending
            // when this frame ends.
            std::raise(SIGTERM);
        });
    };
    // The shell's convention for death by a signal: 128 + 15 = 143. EXPECT and not ASSERT, because
    // a wrong code must not return before the reset below, which clears state shared by the whole
    // process.
    EXPECT_EQ(runner.run(), 128 + SIGTERM);
    QuitSignal::reset();
    ProfileStore store;
    ASSERT_TRUE(store.open(s.run.profilePath, nullptr));
    EXPECT_EQ(store.getInt("Uang", 0), 91);
}

}  // namespace
}  // namespace brawler::test
