#include "app/WindowRunner.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "app/GameSession.h"
#include "app/Settings.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/World.h"
#include "platform/input/SdlInput.h"
#include "platform/net/RoomService.h"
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

// Fixed frames run as fast as they can be drawn; talking to a room they may not run ahead of
// the wall clock (the room's other members live by it).
struct Pacing {
    bool on = false;
    Uint64 anchor = 0;
    double anchorTime = 0.0;
};

void keepToWallClock(World& world, Pacing& p) {
    const RoomService& room = world.service<RoomService>();
    if (!p.on && (room.isConnecting() || room.isConnected())) {
        p.on = true;
        p.anchor = SDL_GetPerformanceCounter();
        p.anchorTime = world.time();
    }
    if (!p.on) return;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double due = world.time() - p.anchorTime;
    const double now = static_cast<double>(SDL_GetPerformanceCounter() - p.anchor) / freq;
    if (due > now) SDL_Delay(static_cast<Uint32>((due - now) * 1000.0));
}

}  // namespace

void startSound(World& world, float volume) {
    AudioMixer& mixer = world.service<AudioMixer>();
    mixer.setMasterVolume(volume);
    // Without a sound device the mixer stays silent and the game plays on.
    mixer.openSdl();
}

int WindowRunner::run() {
    Settings settings;
    std::string message;
    const std::string settingsPath =
        window_.settingsPath.empty() ? Settings::defaultPath() : window_.settingsPath;
    if (!Settings::load(settingsPath, settings, message))
        std::fprintf(stderr, "brawler: %s\n", message.c_str());

    std::vector<Screenshot> shots = window_.screenshots;
    std::stable_sort(shots.begin(), shots.end(),
                     [](const Screenshot& a, const Screenshot& b) { return a.at < b.at; });
    const bool fixed = window_.fixedStep || !shots.empty();
    const bool endless = window_.seconds < 0.0 && window_.frames < 0;

    RunOptions run = run_;
    if (run.roomServer.empty()) run.roomServer = settings.roomServer;
    GameSession session(run);
    if (!session.start()) return 2;
    World& world = session.world();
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

    Pacing pacing;
    std::size_t nextShot = 0;
    long frames = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    bool fullscreen = windowOptions(window_, settings).fullscreen;
    while (!world.quitRequested()) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (window.wantsClose(e)) world.quit();
            // F11 or Alt+Enter: fullscreen on and off.
            if (e.type == SDL_KEYDOWN && !e.key.repeat &&
                (e.key.keysym.sym == SDLK_F11 ||
                 (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                window.setFullscreen(fullscreen = !fullscreen);
            input.handleEvent(e);
        }
        if (world.quitRequested()) break;
        const Uint64 now = SDL_GetPerformanceCounter();
        const double real = static_cast<double>(now - last) * tick;
        last = now;
        drawing.frameSeconds = real;
        const double dt = fixed ? kFixedStep : std::clamp(real, 1e-4, kMaxFrame);
        renderer.scenePrep().painter().pointer = world.input().pointerPosition();

        const double shown = world.time();  // game time of the frame about to be drawn
        if (fixed) keepToWallClock(world, pacing);
        world.frame(dt);
        ++frames;
        while (nextShot < shots.size() && shown + 1e-9 >= shots[nextShot].at) {
            const Vec2 size = window.drawableSize();
            if (!writeScreenshot(shots[nextShot].path, static_cast<int>(size.x),
                                 static_cast<int>(size.y), err))
                world.log().error(err);
            ++nextShot;
        }
        window.swap();
        if (window_.frames >= 0 && frames >= window_.frames) break;
        if (window_.seconds >= 0.0 && world.time() + 1e-9 >= window_.seconds) break;
        if (endless && !shots.empty() && nextShot >= shots.size()) break;
    }
    session.finish();
    drawing.detach();
    return 0;
}

}  // namespace brawler
