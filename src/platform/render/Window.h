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
    void swap();
    void setVsync(bool on);
    void setFullscreen(bool on);
    void resize(int width, int height);
    // True when the event closes the game (the window's close button or the system's quit).
    bool wantsClose(const SDL_Event& e) const;

  private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool sdlStarted_ = false;
};

}  // namespace brawler
