#pragma once
// Runs the game without a window for a number of frames at a fixed 1/60 s: tests,
// automation, bots and benchmarks use it.
#include <cstdint>
#include <functional>
#include <string>

namespace brawler {

class World;

struct RunOptions {
    std::string scene;  // empty: the build's first scene ("menu")
    std::uint64_t seed = 1;
    long frames = 600;
    std::string scriptPath;
    std::string tracePath;
    std::string profilePath;   // empty: the default profile location
    std::string assetsDir;     // empty: the built-in data folder
    std::string settingsPath;  // empty: the user's settings file
    bool dumpAtEnd = false;
    bool verboseLog = false;  // the developer log's info lines on stdout too (--verbose)
    std::string logFile;      // also append the developer log here (rotated); empty: nowhere
    bool autopilot = false;   // a bot plays the fighter through its inputs
    // Frames keep to the wall clock (always while connected to a room server).
    bool realtime = false;
    // The room server of online play ("HOST:PORT"); empty: the game hosts one itself.
    std::string roomServer;
    // The port of the room server the game hosts itself; 0 takes any free one (tests do, so
    // nothing else on the machine can stand in for their server).
    std::uint16_t embeddedPort = 7777;
};

class HeadlessRunner {
  public:
    explicit HeadlessRunner(RunOptions options) : options_(std::move(options)) {}
    // 0 when the run completed, 2 on bad arguments or files, 1 when an output could not be
    // written or a script action could not be carried out, 128 + the signal that stopped it
    // (message on stderr).
    int run();
    // Called once the world exists, before the scene loads (tests, autopilot).
    std::function<void(World&)> onWorldReady;
    // Called after the last frame, before the world goes.
    std::function<void(World&)> onFinished;

  private:
    RunOptions options_;
};

}  // namespace brawler
