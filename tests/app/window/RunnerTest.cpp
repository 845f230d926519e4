// The real brawler binary in a window: screenshots at game times, settings, bad arguments.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/render/RenderTestSupport.h"
#include "support/TempDir.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;

class RunnerTest : public ::testing::Test {
  protected:
    // Runs brawler with the window on the offscreen driver; returns the exit code.
    int run(const std::string& args) {
        const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" +
                                (dir / "cfg").string() + " " + BRAWLER_BINARY +
                                " --quiet --profile " + (dir / "p.db").string() + " --assets " +
                                renderData() + " " + args + " 2>" + (dir / "err.txt").string();
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string stderrText() {
        std::ifstream in(dir / "err.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TempDir dir{"brawler-runner"};
};

struct Png {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

Png readPng(const fs::path& p) {
    Png out;
    int n = 0;
    unsigned char* data = stbi_load(p.string().c_str(), &out.w, &out.h, &n, 4);
    if (data) out.px.assign(data, data + static_cast<std::size_t>(out.w) * out.h * 4);
    stbi_image_free(data);
    return out;
}

TEST_F(RunnerTest, ScreenshotsAreTakenAtTheirGameTimesAndTheGameThenEnds) {
    const fs::path a = dir / "a.png", b = dir / "b.png";
    // Given out of order on purpose: each file pairs with its own --at.
    ASSERT_EQ(run("--scene arena --width 320 --height 200 --screenshot " + b.string() +
                  " --at 0.5 --screenshot " + a.string() + " --at 0.1"),
              0)
        << stderrText();
    const Png pa = readPng(a), pb = readPng(b);
    ASSERT_EQ(pa.w, 320);
    ASSERT_EQ(pa.h, 200);
    ASSERT_EQ(pb.w, 320);
    // Not blank, and the two moments differ (the aura's particles move).
    std::set<unsigned> colours;
    for (std::size_t i = 0; i < pa.px.size(); i += 4 * 13)
        colours.insert(pa.px[i] << 16 | pa.px[i + 1] << 8 | pa.px[i + 2]);
    EXPECT_GT(colours.size(), 50u);
    EXPECT_NE(pa.px, pb.px);
    // The same moment twice gives the same picture: fixed frames make shots repeatable.
    const fs::path again = dir / "again.png";
    ASSERT_EQ(
        run("--scene arena --width 320 --height 200 --screenshot " + again.string() + " --at 0.1"),
        0);
    EXPECT_EQ(readPng(again).px, pa.px);
}

TEST_F(RunnerTest, ABadSettingsFileGivesOneMessageAndTheGameStillRuns) {
    fs::create_directories(dir / "cfg" / "brawler");
    std::ofstream(dir / "cfg" / "brawler" / "settings.json") << R"({"width": "wide"})";
    const fs::path shot = dir / "s.png";
    ASSERT_EQ(run("--scene hud --screenshot " + shot.string() + " --at 0"), 0) << stderrText();
    const std::string err = stderrText();
    EXPECT_NE(err.find("\"width\": expected a whole number of pixels; using the default settings"),
              std::string::npos)
        << err;
    auto lines = [&](const std::string& what) {
        int n = 0;
        for (std::size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(lines("using the default settings"), 1) << err;
    // The scene's image with a missing sprite is reported once, not every frame.
    EXPECT_EQ(lines("sprites/nothing_here.png; drawn without it"), 1) << err;
    EXPECT_EQ(readPng(shot).w, 1280);  // the default size
    // A good file sets the size; the command line wins over it.
    std::ofstream(dir / "cfg" / "brawler" / "settings.json") << R"({"width": 400, "height": 240})";
    ASSERT_EQ(run("--scene hud --screenshot " + shot.string() + " --at 0"), 0) << stderrText();
    EXPECT_EQ(readPng(shot).w, 400);
    ASSERT_EQ(run("--scene hud --width 300 --screenshot " + shot.string() + " --at 0"), 0)
        << stderrText();
    EXPECT_EQ(readPng(shot).w, 300);
    EXPECT_EQ(readPng(shot).h, 240);
}

TEST_F(RunnerTest, WindowOptionsThatDoNotFitAreRefused) {
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--scene hud --screenshot x.png", "each --screenshot needs one --at"},
        {"--scene hud --headless --screenshot x.png --at 1", "--screenshot needs the window"},
        {"--scene hud --width 10 --frames 1", "--width"},
        {"--scene nowhere --frames 1", "nowhere"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), 2) << c.args;
        EXPECT_NE(stderrText().find(c.message), std::string::npos)
            << c.args << ": " << stderrText();
    }
    // --frames ends a windowed run too, and the profile is saved on the way out.
    EXPECT_EQ(run("--scene hud --frames 3"), 0) << stderrText();
    EXPECT_TRUE(fs::exists(dir / "p.db"));
}

}  // namespace
}  // namespace brawler::test
