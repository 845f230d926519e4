#pragma once
// The game's SDL2 window with an OpenGL ES 3 context. With SDL_VIDEODRIVER=offscreen it needs
// no display at all (EGL pbuffers), which is how screenshots and window tests run.
#include <string>

#include "platform/core/Math.h"

struct SDL_Window;
union SDL_Event;

namespace brawler {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    int msaa = 4;  // samples; falls back to none when the driver has no such format
    std::string title = "Brawler";
};

class Window {
  public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False with err set when SDL, the window or the GLES context cannot be had.
    bool open(const WindowOptions& options, std::string& err);
    bool isOpen() const { return window_ != nullptr; }
    SDL_Window* handle() const { return window_; }

    // Pixels of the drawing surface (differs from the window size on high-density screens).
    Vec2 drawableSize() const;
    // Shows the frame. Without vsync it also waits for the driver to finish it, so frames never
    // pile up in a software driver's queue.
    void swap();
    void setVsync(bool on);
    // Whether swap() waits for the display (false with vsync off, or when the driver ignores it).
    bool vsyncInEffect() const { return vsync_; }
    // SDL's offscreen driver: nothing is shown (no display, or SDL_VIDEODRIVER=offscreen).
    bool isOffscreen() const;
    // The refresh rate of the window's display in Hz, 0 when unknown.
    int refreshRate() const;
    void setFullscreen(bool on);
    void resize(int width, int height);
    // True when the event closes the game (the window's close button or the system's quit).
    bool wantsClose(const SDL_Event& e) const;

  private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool sdlStarted_ = false;
    bool vsync_ = false;
};

}  // namespace brawler
