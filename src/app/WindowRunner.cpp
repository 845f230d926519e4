#include "app/WindowRunner.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "app/GameSession.h"
#include "app/Settings.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/World.h"
#include "platform/input/SdlInput.h"
#include "platform/os/UrlOpener.h"
#include "platform/render/RenderService.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/ui/PointerRouter.h"

namespace brawler {

namespace {

constexpr double kFixedStep = 1.0 / 60.0;
constexpr double kMaxFrame = 0.1;  // a longer stall is played as a slow frame, not a jump

WindowOptions windowOptions(const WindowRunOptions& o, const Settings& s) {
    WindowOptions w = o.window;
    if (!o.widthGiven) w.width = s.width;
    if (!o.heightGiven) w.height = s.height;
    if (!o.fullscreenGiven) w.fullscreen = s.fullscreen;
    if (!o.vsyncGiven) w.vsync = s.vsync;
    if (!o.msaaGiven) w.msaa = s.msaa;
    return w;
}

}  // namespace

namespace {

// The settings file's values; a file that cannot be read is reported and the defaults stay.
// The screenshots asked for, by time.
std::vector<Screenshot> sortedShots(const WindowRunOptions& o) {
    std::vector<Screenshot> shots = o.screenshots;
    std::stable_sort(shots.begin(), shots.end(),
                     [](const Screenshot& a, const Screenshot& b) { return a.at < b.at; });
    return shots;
}

// The run ends after the frames or seconds asked for; one with neither but with screenshots
// ends after the last of them.
bool runIsOver(const WindowRunOptions& o, long frames, double time, bool shotsAsked,
               bool shotsLeft) {
    if (o.frames >= 0 && frames >= o.frames) return true;
    if (o.seconds >= 0.0 && time + 1e-9 >= o.seconds) return true;
    const bool endless = o.seconds < 0.0 && o.frames < 0;
    return endless && shotsAsked && !shotsLeft;
}

// The window's events of this frame: closing, the fullscreen toggle (F11 or Alt+Enter), and
// everything for the game's input.
void pollEvents(Window& window, SdlInput& input, World& world, bool& fullscreen) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (window.wantsClose(e)) world.quit();
        if (e.type == SDL_KEYDOWN && !e.key.repeat &&
            (e.key.keysym.sym == SDLK_F11 ||
             (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
            window.setFullscreen(fullscreen = !fullscreen);
        input.handleEvent(e);
    }
}

// Writes the screenshots due by game time `shown` (the frame just drawn).
void takeScreenshots(const std::vector<Screenshot>& shots, std::size_t& next, double shown,
                     Window& window, World& world) {
    std::string err;
    while (next < shots.size() && shown + 1e-9 >= shots[next].at) {
        const Vec2 size = window.drawableSize();
        if (!writeScreenshot(shots[next].path, static_cast<int>(size.x), static_cast<int>(size.y),
                             err))
            world.log().error(err);
        ++next;
    }
}

}  // namespace

void startSound(World& world, float volume) {
    AudioMixer& mixer = world.service<AudioMixer>();
    mixer.setMasterVolume(volume);
    // Without a sound device the mixer stays silent and the game plays on.
    mixer.openSdl();
}

int WindowRunner::run() {
    const std::vector<Screenshot> shots = sortedShots(window_);
    const bool fixed = window_.fixedStep || !shots.empty();

    RunOptions run = run_;
    if (run.settingsPath.empty()) run.settingsPath = window_.settingsPath;
    GameSession session(run);
    if (!session.start()) return 2;  // the settings file is read (and reported) here
    const Settings& settings = session.settings();
    World& world = session.world();
    world.service<UrlOpener>().live = true;
    world.setFixedFrameTime(fixed ? kFixedStep : 0.0);

    Window window;
    std::string err;
    if (!window.open(windowOptions(window_, settings), err)) {
        std::fprintf(stderr, "brawler: %s (--headless runs without a window)\n", err.c_str());
        return 2;
    }
    Renderer renderer;
    if (!renderer.init(err, &world.log())) {
        std::fprintf(stderr, "brawler: cannot start drawing: %s\n", err.c_str());
        return 2;
    }
    RenderService& drawing = world.service<RenderService>();
    drawing.attach(&renderer, [&window] { return window.drawableSize(); });
    PointerRouter pointers(world);
    SdlInput input(world, window.handle(), pointers);
    input.lookSensitivity = settings.lookSensitivity;
    startSound(world, settings.volume);

    if (onWorldReady) onWorldReady(world);
    if (!session.loadFirstScene()) return 2;

    std::size_t nextShot = 0;
    long frames = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    bool fullscreen = windowOptions(window_, settings).fullscreen;
    while (!world.quitRequested()) {
        pollEvents(window, input, world, fullscreen);
        if (world.quitRequested()) break;
        const Uint64 now = SDL_GetPerformanceCounter();
        const double real = static_cast<double>(now - last) * tick;
        last = now;
        drawing.frameSeconds = real;
        const double dt = fixed ? kFixedStep : std::clamp(real, 1e-4, kMaxFrame);
        renderer.scenePrep().painter().pointer = world.input().pointerPosition();

        const double shown = world.time();  // game time of the frame about to be drawn
        world.frame(dt);
        ++frames;
        takeScreenshots(shots, nextShot, shown, window, world);
        window.swap();
        if (runIsOver(window_, frames, world.time(), !shots.empty(), nextShot < shots.size()))
            break;
    }
    session.finish();
    drawing.detach();
    return 0;
}

}  // namespace brawler
