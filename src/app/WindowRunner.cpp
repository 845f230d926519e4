#include "app/WindowRunner.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "app/GameSession.h"
#include "app/QuitSignal.h"
#include "app/RoomPacing.h"
#include "app/Settings.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/JsonText.h"
#include "platform/core/World.h"
#include "platform/input/SdlInput.h"
#include "platform/input/StartMode.h"
#include "platform/os/HeldStderr.h"
#include "platform/os/Keyboards.h"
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

// On a touch screen with no keyboard: full screen at the display's size, as it is turned. What
// the command line asked for still holds.
void startTouchFirst(WindowOptions& w, const WindowRunOptions& o, const StartMode& m) {
    if (!m.touchFirst) return;
    if (!o.fullscreenGiven) w.fullscreen = true;
    if (m.width > 0 && !o.widthGiven && !o.heightGiven) {
        w.width = m.width;
        w.height = m.height;
    }
}

// Whether the offscreen driver was chosen on purpose (tests, screenshots) rather than fallen
// back to for want of a display.
bool offscreenAskedFor() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::string_view(driver) == "offscreen";
}

}  // namespace

void startSound(World& world, float volume) {
    AudioMixer& mixer = world.service<AudioMixer>();
    mixer.setMasterVolume(volume);
    // Without a sound device the mixer stays silent and the game plays on.
    mixer.openSdl();
}

namespace {

// Paces frames to a rate when nothing else does (no vsync): without it a frame takes no time,
// the game clock crawls and a software driver queues frames without end.
class FramePacer {
  public:
    explicit FramePacer(int hz)
        : period_(std::chrono::duration_cast<Clock::duration>(
              std::chrono::duration<double>(1.0 / std::max(hz, 1)))),
          next_(Clock::now()) {}
    void wait() {
        next_ += period_;
        const auto now = Clock::now();
        if (next_ < now - period_)
            next_ = now;  // far behind: carry on from now instead of racing to catch up
        else
            std::this_thread::sleep_until(next_);
    }

  private:
    using Clock = std::chrono::steady_clock;
    Clock::duration period_;
    Clock::time_point next_;
};

bool toggleFullscreen(const SDL_Event& e) {
    // F11 or Alt+Enter: fullscreen on and off.
    return e.type == SDL_KEYDOWN && !e.key.repeat &&
           (e.key.keysym.sym == SDLK_F11 ||
            (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)));
}

}  // namespace

// One windowed run, from the open window to the last frame.
class WindowRunner::Playing {
  public:
    Playing(World& world, Window& window, Renderer& renderer, const WindowRunOptions& options,
            bool fixed, bool fullscreen)
        : world_(world),
          window_(window),
          renderer_(renderer),
          options_(options),
          fixed_(fixed),
          fullscreen_(fullscreen),
          pointers_(world),
          input_(world, window.handle(), pointers_) {
        shots_ = options.screenshots;
        std::stable_sort(shots_.begin(), shots_.end(),
                         [](const Screenshot& a, const Screenshot& b) { return a.at < b.at; });
    }
    SdlInput& input() { return input_; }

    // Frames until the end of the run; false when a screenshot could not be written or taken.
    bool loop() {
        const bool endless = options_.seconds < 0.0 && options_.frames < 0;
        const int hz = window_.refreshRate() > 0 ? window_.refreshRate() : kFallbackRate;
        FramePacer pacer(hz);
        const bool paced = !fixed_ && !window_.vsyncInEffect();
        long frames = 0;
        last_ = SDL_GetPerformanceCounter();
        while (!world_.quitRequested()) {
            pollEvents();
            if (world_.quitRequested()) break;
            const double shown = world_.time();  // game time of the frame about to be drawn
            const double dt = frameTime();
            if (fixed_) pacing_.wait(world_);  // fixed frames may not run ahead of a room
            world_.frame(dt);
            ++frames;
            takeScreenshots(shown);
            window_.swap();
            if (QuitSignal::received()) break;
            if (paced) pacer.wait();
            if (options_.frames >= 0 && frames >= options_.frames) break;
            if (options_.seconds >= 0.0 && world_.time() + 1e-9 >= options_.seconds) break;
            if (endless && !shots_.empty() && nextShot_ >= shots_.size()) break;
        }
        for (; nextShot_ < shots_.size(); ++nextShot_) {
            std::fprintf(
                stderr, "brawler: the run ended at %.2f s, before the screenshot %s at %g s\n",
                world_.time(), escapeControl(shots_[nextShot_].path).c_str(), shots_[nextShot_].at);
            shotFailed_ = true;
        }
        return !shotFailed_;
    }

  private:
    static constexpr int kFallbackRate = 60;

    void pollEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (window_.wantsClose(e)) world_.quit();
            if (toggleFullscreen(e)) window_.setFullscreen(fullscreen_ = !fullscreen_);
            input_.handleEvent(e);
        }
    }

    double frameTime() {
        const Uint64 now = SDL_GetPerformanceCounter();
        const double real =
            static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
        last_ = now;
        world_.service<RenderService>().frameSeconds = real;
        renderer_.scenePrep().painter().pointer = world_.input().pointerPosition();
        return fixed_ ? kFixedStep : std::clamp(real, 1e-4, kMaxFrame);
    }

    void takeScreenshots(double shown) {
        std::string err;
        while (nextShot_ < shots_.size() && shown + 1e-9 >= shots_[nextShot_].at) {
            const Vec2 size = window_.drawableSize();
            if (!writeScreenshot(shots_[nextShot_].path, static_cast<int>(size.x),
                                 static_cast<int>(size.y), err)) {
                world_.log().error(err);
                shotFailed_ = true;
            }
            ++nextShot_;
        }
    }

    World& world_;
    Window& window_;
    Renderer& renderer_;
    const WindowRunOptions& options_;
    bool fixed_;
    bool fullscreen_;
    PointerRouter pointers_;  // presses reach the interface before the game
    SdlInput input_;
    RoomPacing pacing_;
    std::vector<Screenshot> shots_;
    std::size_t nextShot_ = 0;
    bool shotFailed_ = false;
    Uint64 last_ = 0;
};

int WindowRunner::run() {
    QuitSignal::install();
    // Ours handle Ctrl-C and SIGTERM the same in every mode; SDL's would only queue an event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const bool fixed = window_.fixedStep || !window_.screenshots.empty();
    RunOptions run = run_;
    if (run.settingsPath.empty()) run.settingsPath = window_.settingsPath;
    GameSession session(run);
    if (!session.start()) return 2;  // the settings file is read (and reported) here
    const Settings& settings = session.settings();
    WindowOptions options = windowOptions(window_, settings);
    World& world = session.world();
    world.service<UrlOpener>().live = true;
    world.setFixedFrameTime(fixed ? kFixedStep : 0.0);

    Window window;
    std::string err;
    HeldStderr probing;  // what the display servers' libraries say while SDL looks for one
    const StartMode start = decideStartMode(surveyDevices(keyboardsAttached()));
    startTouchFirst(options, window_, start);
    if (start.touchFirst)
        world.log().info("Touch screen and no keyboard: touch first, full screen " +
                         std::to_string(options.width) + "x" + std::to_string(options.height));
    const bool opened = window.open(options, err);
    const bool noDisplay = opened && window.isOffscreen() && !offscreenAskedFor();
    if (noDisplay)
        probing.drop();  // "XDG_RUNTIME_DIR is invalid": the line below says it better
    else
        probing.release();
    if (!opened) {
        std::fprintf(stderr, "brawler: %s (--headless runs without a window)\n", err.c_str());
        return 2;
    }
    if (noDisplay)
        std::fprintf(stderr,
                     "brawler: no display found; the window is offscreen (nothing is "
                     "shown; --headless runs without one)\n");
    Renderer renderer;
    if (!renderer.init(err, &world.log())) {
        std::fprintf(stderr, "brawler: cannot start drawing: %s\n", err.c_str());
        return 2;
    }
    RenderService& drawing = world.service<RenderService>();
    drawing.attach(&renderer, [&window] { return window.drawableSize(); });
    Playing playing(world, window, renderer, window_, fixed, options.fullscreen);
    playing.input().lookSensitivity = settings.lookSensitivity;
    startSound(world, settings.volume);

    if (onWorldReady) onWorldReady(world);
    if (!session.loadFirstScene()) return 2;
    const bool shotsOk = playing.loop();
    const int code = session.finish();
    drawing.detach();
    return code != 0 ? code : shotsOk ? 0 : 1;
}

}  // namespace brawler
