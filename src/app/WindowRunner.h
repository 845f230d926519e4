#pragma once
// Runs the game in a window: SDL2 + OpenGL ES 3, live input, sound, the real frame time
// (clamped so a stall does not teleport the fighters), screenshots at given game times.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/HeadlessRunner.h"
#include "platform/render/Window.h"

namespace brawler {

class World;

struct Screenshot {
    std::string path;
    double at = 0.0;  // game seconds
};

struct WindowRunOptions {
    WindowOptions window;
    // Which of width, height and fullscreen the command line set (they win over the settings).
    bool widthGiven = false, heightGiven = false, fullscreenGiven = false, vsyncGiven = false,
         msaaGiven = false;
    std::string settingsPath;  // empty: the default location
    std::vector<Screenshot> screenshots;
    double seconds = -1.0;  // game seconds to run; -1: until closed (or the last screenshot)
    long frames = -1;
    // Fixed 1/60 s frames; on by default when screenshots are asked for, so they repeat.
    bool fixedStep = false;
};

class WindowRunner {
  public:
    WindowRunner(RunOptions run, WindowRunOptions window)
        : run_(std::move(run)), window_(std::move(window)) {}
    // 0 when the game ended normally, 2 on bad arguments or files or no window, 1 when an
    // output (a screenshot, the trace) could not be written, 128 + the signal that stopped it
    // (message on stderr).
    int run();
    std::function<void(World&)> onWorldReady;

  private:
    class Playing;
    RunOptions run_;
    WindowRunOptions window_;
};

// Starts the sound device for the windowed game (the mixer falls back to silence on failure).
void startSound(World& world, float volume);

}  // namespace brawler
