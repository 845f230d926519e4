#include "app/Cli.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>

#include "app/HeadlessRunner.h"

namespace brawler {

int runCli(int argc, char** argv) {
    CLI::App app{"brawler: a 3D arena brawler"};
    RunOptions opt;
    bool headless = false;
    double seconds = -1.0;
    long frames = -1;
    app.add_flag("--headless", headless, "Run without a window at a fixed 1/60 s frame");
    app.add_option("--scene", opt.scene, "Scene to start in (menu, scene1, Tavro-Launcher, mabar)");
    app.add_option("--seed", opt.seed, "Seed of the random source");
    auto* sec = app.add_option("--seconds", seconds, "Game seconds to run")->check(CLI::NonNegativeNumber);
    app.add_option("--frames", frames, "Frames to run")->check(CLI::NonNegativeNumber)->excludes(sec);
    app.add_option("--script", opt.scriptPath, "JSON file of timed input actions")->check(CLI::ExistingFile);
    app.add_option("--trace", opt.tracePath, "Write the trace (JSON lines) to this file");
    app.add_option("--profile", opt.profilePath, "Profile store file (default: the user's data folder)");
    app.add_option("--assets", opt.assetsDir, "Data folder")->check(CLI::ExistingDirectory);
    app.add_flag("--dump-at-end", opt.dumpAtEnd, "Dump the scene and the profile after the last frame");
    app.add_flag("--quiet", opt.quietLog, "Do not print the developer log (errors still go to stderr)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    if (seconds >= 0) opt.frames = std::lround(seconds * 60.0);
    if (frames >= 0) opt.frames = frames;
    if (!headless) {
        std::fprintf(stderr, "brawler: the window is not available in this build; running --headless\n");
    }
    return HeadlessRunner(opt).run();
}

}  // namespace brawler
