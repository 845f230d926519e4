/*
 * Turns the command line into the option structs of the two runners and starts one of them. CLI11
 * writes the parsed values straight into a single CliArgs, the validators refuse bad values one
 * option at a time, and checkArgs then looks at the combinations. runParsed comes last: it derives
 * frame counts, screenshot pairs and "given" marks, so it relies on the checks before it having
 * passed. Refused arguments end with exit code 2 and a line on stderr; otherwise the exit code is
 * the runner's own.
 */
#include "app/Cli.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/CliText.h"
#include "app/HeadlessRunner.h"
#include "app/WindowRunner.h"
#include "platform/core/JsonText.h"
#include "platform/net/ServerAddress.h"
#include "platform/os/Paths.h"

namespace brawler {

namespace {

// CLI11 reads an empty result as "accepted" and other text as the error message, so the parser's
// own error is passed on. The parsed host and port are dropped here; the option keeps the address
// as typed.
CLI::Validator roomServerCheck() {
    return CLI::Validator(
        [](std::string& text) {
            std::string host, error;
            std::uint16_t port = 0;
            return parseServerAddress(text, host, port, error) ? std::string() : error;
        },
        "");
}

// A year of game time; more is a typing mistake, and its frame count would not fit.
constexpr double kMaxSeconds = 365.0 * 24 * 3600;
// 31536000 s at 60 frames a second is 1892160000, which still fits a 32-bit long (largest value
// 2147483647).
constexpr long kMaxFrames = static_cast<long>(kMaxSeconds * 60);

// The options registered below keep references to these fields, so one instance has to stay in
// place from registration until parsing is done.
struct CliArgs {
    RunOptions run;
    WindowRunOptions win;
    bool headless = false;
    // -1 means "not given", here and in frames. 0 can't play that part, as a run of zero length is
    // a valid request.
    double seconds = -1.0;
    long frames = -1;
    std::vector<std::string> shotFiles;
    std::vector<double> shotTimes;
    bool noVsync = false;
    bool quiet = false;  // the default now; kept so older scripts still run
    // Owned by the CLI::App, which therefore has to be alive when runParsed asks them for their
    // counts.
    CLI::Option *width = nullptr, *height = nullptr, *fullscreen = nullptr, *vsync = nullptr,
                *msaa = nullptr;
};

// Game seconds: a finite number from 0 to a year ("nan", "inf" and "1e300" are refused).
const CLI::Validator kSeconds(
    [](std::string& s) -> std::string {
        double v = 0.0;
        // NaN compares false with both bounds, so the range test alone would let it through;
        // isfinite is what stops it.
        if (!CLI::detail::lexical_cast(s, v) || !std::isfinite(v) || v < 0.0 || v > kMaxSeconds)
            return "expected a number of seconds from 0 to " +
                   std::to_string(static_cast<long>(kMaxSeconds)) + ", got " + s;
        return {};
    },
    "");

const CLI::Validator kSeed(
    [](std::string& s) -> std::string {
        // Looks at the characters only: "-1", "+5", "0x10" and an empty value are refused because
        // they aren't purely digits.
        if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos)
            return "expected a whole number from 0 to 18446744073709551615, got " + s;
        return {};
    },
    "");

void addRunOptions(CLI::App& app, CliArgs& a) {
    RunOptions& opt = a.run;
    app.add_flag("--headless", a.headless, "Run without a window at a fixed 1/60 s frame");
    app.add_option("--scene", opt.scene,
                   "Scene to start in: menu (the default), scene1, Tavro-Launcher, mabar")
        ->option_text("NAME");
    app.add_option("--seed", opt.seed, "Seed of the random source, 0 to 2^64-1 (default 1)")
        ->check(kSeed)
        ->option_text("N");
    // Kept so that --frames can exclude it; giving both is a parse error, so later code meets at
    // most one of the two.
    auto* sec = app.add_option("--seconds", a.seconds, "Game seconds to run (not with --frames)")
                    ->check(kSeconds)
                    ->option_text("SECONDS");
    app.add_option("--frames", a.frames, "Frames to run (default 600)")
        ->check(cli::wholeRange(0, kMaxFrames))
        ->excludes(sec)
        ->option_text("N");
    app.add_option("--script", opt.scriptPath, "JSON file of timed input actions")
        ->check(CLI::ExistingFile.description(""))
        ->option_text("FILE");
    app.add_option("--trace", opt.tracePath, "Write the trace (JSON lines) to this file")
        ->option_text("FILE");
    app.add_option("--profile", opt.profilePath,
                   "Profile store file, in a folder that exists (default: the user's data "
                   "folder)")
        ->option_text("FILE");
    app.add_option("--assets", opt.assetsDir, "Data folder")
        ->check(CLI::ExistingDirectory.description(""))
        ->option_text("DIR");
    app.add_flag("--dump-at-end", opt.dumpAtEnd,
                 "Dump the scene and the profile into the trace after the last frame");
    app.add_flag("--autopilot", opt.autopilot,
                 "A bot plays the fighter (prints a summary at the end)");
    app.add_flag("--realtime", opt.realtime,
                 "Headless: keep the frames to the wall clock (always on while in online play)");
    app.add_flag("--verbose,--log-stdout", opt.verboseLog,
                 "Print the developer log on stdout too (it always goes into the trace, and "
                 "from the window to $XDG_STATE_HOME/brawler/brawler.log); warnings and errors "
                 "go to stderr either way");
    app.add_flag("--quiet", a.quiet, "No developer log on stdout (the default)");
}

void addWindowOptions(CLI::App& app, CliArgs& a) {
    WindowOptions& w = a.win.window;
    // The option pointers are kept because the value alone can't show whether the user typed it or
    // it was there from the start.
    a.width = app.add_option("--width", w.width, "Window width in pixels, 64 to 16384")
                  ->check(cli::wholeRange(64, 16384))
                  ->option_text("PX");
    a.height = app.add_option("--height", w.height, "Window height in pixels, 64 to 16384")
                   ->check(cli::wholeRange(64, 16384))
                   ->option_text("PX");
    a.fullscreen = app.add_flag("--fullscreen", w.fullscreen, "Fill the screen");
    a.vsync = app.add_flag("--no-vsync", a.noVsync,
                           "Do not wait for the display between frames (the frame rate is then "
                           "held to the display's refresh, else 60)");
    a.msaa = app.add_option("--msaa", w.msaa, "Multisampling: 0 (off), 2, 4 (default) or 8")
                 ->check(CLI::IsMember({0, 2, 4, 8}).description(""))
                 ->option_text("N");
    app.add_option("--settings", a.win.settingsPath,
                   "Settings file (default: the user's config folder)")
        ->check(CLI::ExistingFile.description(""))
        ->option_text("FILE");
    // One value per use, with repeated uses collected in order. Files and times pair up by
    // position: the second --screenshot goes with the second --at, wherever they stand on the
    // line.
    app.add_option("--screenshot", a.shotFiles,
                   "Write the frame shown at the matching --at to this PNG (repeatable)")
        ->take_all()
        ->allow_extra_args(false)
        ->option_text("FILE.png");
    app.add_option("--at", a.shotTimes, "Game seconds of the matching --screenshot (repeatable)")
        ->check(kSeconds)
        ->allow_extra_args(false)
        ->option_text("SECONDS");
    // Stored in the run options, not the window's; when it stays empty, GameSession falls back to
    // the server in the settings.
    app.add_option("--server", a.run.roomServer,
                   "Room server of online play (default: the game hosts one)")
        ->check(roomServerCheck())
        ->option_text("HOST:PORT");
    app.add_flag("--fixed-step", a.win.fixedStep,
                 "Windowed: fixed 1/60 s frames (always on with --screenshot)");
}

// Messages may quote what the user typed, so control characters are escaped before they reach the
// terminal. Returns 2, the same code as a parse error, for callers to pass straight on.
int refuse(const std::string& message) {
    std::fprintf(stderr, "brawler: %s\n", escapeControl(message).c_str());
    return 2;
}

// A profile given on the command line goes into a folder that is there already: a mistyped
// folder is a mistake to point out, not a tree of folders to make. (The default one is made.)
int checkProfileFolder(const std::string& profile) {
    // No path given means the default profile, which needs no check here.
    if (profile.empty()) return 0;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(profile).parent_path();
    // A bare "p.json" has no parent part and lands in the current folder, so it passes;
    // "saves/p.json" needs "saves" to exist.
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) return 0;
    return refuse("--profile: the folder " + folder.string() + " does not exist");
}

// The combinations no single option can check; 0 when the arguments hold together.
int checkArgs(const CliArgs& a) {
    // Comes first because the loops here and in runParsed index both lists with the same i.
    if (a.shotFiles.size() != a.shotTimes.size())
        return refuse("each --screenshot needs one --at (got " +
                      std::to_string(a.shotFiles.size()) + " and " +
                      std::to_string(a.shotTimes.size()) + ")");
    if (a.headless && !a.shotFiles.empty())
        return refuse("--screenshot needs the window (leave out --headless)");
    if (a.run.dumpAtEnd && a.run.tracePath.empty())
        return refuse("--dump-at-end writes into the trace; give --trace FILE");
    if (const int rc = checkProfileFolder(a.run.profilePath)) return rc;
    // The end of the run in seconds, or -1 when neither limit was given and there is nothing to
    // compare with. With --frames 90 it is 1.5, so --at 1.5 passes and --at 2 is refused.
    const double end = a.seconds >= 0  ? a.seconds
                       : a.frames >= 0 ? static_cast<double>(a.frames) / 60.0
                                       : -1.0;
    for (std::size_t i = 0; i < a.shotTimes.size(); ++i) {
        // The small margin keeps a time exactly at the end from failing through rounding in the
        // division by 60.
        if (end >= 0 && a.shotTimes[i] > end + 1e-9)
            return refuse("--at " + CLI::detail::to_string(a.shotTimes[i]) + " (for " +
                          a.shotFiles[i] + ") is after the end of the run at " +
                          CLI::detail::to_string(end) + " s");
    }
    return 0;
}

int runParsed(CliArgs& a) {
    RunOptions& opt = a.run;
    // --settings is parsed into the window options, but the session reads the path from the run
    // options.
    opt.settingsPath = a.win.settingsPath;
    // Rounded to the nearest frame: 1.5 s gives 90, 0.01 s gives 1. With neither option given,
    // opt.frames keeps its default.
    if (a.seconds >= 0) opt.frames = std::lround(a.seconds * 60.0);
    if (a.frames >= 0) opt.frames = a.frames;
    // Leaves before the log file and window options are set up, so a headless run gets only the
    // run options.
    if (a.headless) return HeadlessRunner(opt).run();
    // A player sees no developer chatter: it goes to the log file.
    if (const std::string state = stateFolder(); !state.empty())
        opt.logFile = state + "/brawler.log";
    WindowRunOptions& win = a.win;
    for (std::size_t i = 0; i < a.shotFiles.size(); ++i)
        win.screenshots.push_back({a.shotFiles[i], a.shotTimes[i]});
    // True even when the typed value equals the default, so the window runner can tell a choice
    // from a preset.
    win.widthGiven = a.width->count() > 0;
    win.heightGiven = a.height->count() > 0;
    win.fullscreenGiven = a.fullscreen->count() > 0;
    win.vsyncGiven = a.vsync->count() > 0;
    win.msaaGiven = a.msaa->count() > 0;
    win.window.vsync = !a.noVsync;
    // Passed on unrounded, with -1 still meaning "not given".
    win.seconds = a.seconds;
    win.frames = a.frames;
    return WindowRunner(opt, win).run();
}

}  // namespace

// The app is declared here and outlives runParsed, which still uses the option pointers it owns.
int runCli(int argc, char** argv) {
    CLI::App app{"brawler: a 3D arena brawler", "brawler"};
    cli::useHouseStyle(app);
    CliArgs args;
    addRunOptions(app, args);
    addWindowOptions(app, args);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp is itself a ParseError, so its handler has to stand first; otherwise --help
        // would be reported as a refusal. exit prints the help page and returns 0.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // CLI11's message quotes the argument as typed; it stays one line.
        return cli::refuseArguments("brawler", e);
    }
    // A nonzero result has already been explained on stderr, so it is returned as it is.
    if (const int rc = checkArgs(args)) return rc;
    return runParsed(args);
}

}  // namespace brawler
