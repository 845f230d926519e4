#include "app/Cli.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>

#include "app/HeadlessRunner.h"
#include "app/WindowRunner.h"
#include "platform/net/ServerAddress.h"

namespace brawler {

namespace {

CLI::Validator roomServerCheck() {
    return CLI::Validator(
        [](std::string& text) {
            std::string host, error;
            std::uint16_t port = 0;
            return parseServerAddress(text, host, port, error) ? std::string() : error;
        },
        "HOST:PORT");
}

}  // namespace

int runCli(int argc, char** argv) {
    CLI::App app{"brawler: a 3D arena brawler"};
    RunOptions opt;
    WindowRunOptions win;
    bool headless = false;
    double seconds = -1.0;
    long frames = -1;
    std::vector<std::string> shotFiles;
    std::vector<double> shotTimes;
    bool noVsync = false;
    app.add_flag("--headless", headless, "Run without a window at a fixed 1/60 s frame");
    app.add_option("--scene", opt.scene, "Scene to start in (menu, scene1, Tavro-Launcher, mabar)");
    app.add_option("--seed", opt.seed, "Seed of the random source");
    auto* sec =
        app.add_option("--seconds", seconds, "Game seconds to run")->check(CLI::NonNegativeNumber);
    app.add_option("--frames", frames, "Frames to run")
        ->check(CLI::NonNegativeNumber)
        ->excludes(sec);
    app.add_option("--script", opt.scriptPath, "JSON file of timed input actions")
        ->check(CLI::ExistingFile);
    app.add_option("--trace", opt.tracePath, "Write the trace (JSON lines) to this file");
    app.add_option("--profile", opt.profilePath,
                   "Profile store file (default: the user's data folder)");
    app.add_option("--assets", opt.assetsDir, "Data folder")->check(CLI::ExistingDirectory);
    app.add_flag("--dump-at-end", opt.dumpAtEnd,
                 "Dump the scene and the profile after the last frame");
    app.add_flag("--autopilot", opt.autopilot,
                 "A bot plays the fighter (prints a summary at the end)");
    app.add_flag("--realtime", opt.realtime,
                 "Headless: keep the frames to the wall clock (always on while in online play)");
    app.add_flag("--quiet", opt.quietLog,
                 "Do not print the developer log (errors still go to stderr)");
    auto* width = app.add_option("--width", win.window.width, "Window width in pixels")
                      ->check(CLI::Range(64, 16384));
    auto* height = app.add_option("--height", win.window.height, "Window height in pixels")
                       ->check(CLI::Range(64, 16384));
    auto* full = app.add_flag("--fullscreen", win.window.fullscreen, "Fill the screen");
    auto* vsync = app.add_flag("--no-vsync", noVsync, "Do not wait for the display between frames");
    auto* msaa =
        app.add_option("--msaa", win.window.msaa, "Multisampling: 0 (off), 2, 4 (default) or 8")
            ->check(CLI::Range(0, 16));
    app.add_option("--settings", win.settingsPath,
                   "Settings file (default: the user's config folder)");
    app.add_option("--screenshot", shotFiles,
                   "Write the frame shown at the matching --at to this PNG (repeatable)")
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("--at", shotTimes, "Game seconds of the matching --screenshot (repeatable)")
        ->check(CLI::NonNegativeNumber)
        ->allow_extra_args(false);
    app.add_option("--server", opt.roomServer,
                   "Room server of online play, HOST:PORT (default: the game hosts one)")
        ->check(roomServerCheck());
    app.add_flag("--fixed-step", win.fixedStep,
                 "Windowed: fixed 1/60 s frames (always on with --screenshot)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    if (shotFiles.size() != shotTimes.size()) {
        std::fprintf(stderr, "brawler: each --screenshot needs one --at (got %zu and %zu)\n",
                     shotFiles.size(), shotTimes.size());
        return 2;
    }
    if (seconds >= 0) opt.frames = std::lround(seconds * 60.0);
    if (frames >= 0) opt.frames = frames;
    if (headless) {
        if (!shotFiles.empty()) {
            std::fprintf(stderr, "brawler: --screenshot needs the window (leave out --headless)\n");
            return 2;
        }
        return HeadlessRunner(opt).run();
    }
    for (std::size_t i = 0; i < shotFiles.size(); ++i)
        win.screenshots.push_back({shotFiles[i], shotTimes[i]});
    win.widthGiven = width->count() > 0;
    win.heightGiven = height->count() > 0;
    win.fullscreenGiven = full->count() > 0;
    win.vsyncGiven = vsync->count() > 0;
    win.msaaGiven = msaa->count() > 0;
    win.window.vsync = !noVsync;
    win.seconds = seconds;
    win.frames = frames;
    return WindowRunner(opt, win).run();
}

}  // namespace brawler
