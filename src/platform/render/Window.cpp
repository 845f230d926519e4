/*
 * Owns the SDL video subsystem, one window and its OpenGL ES 3 context, from open() to the
 * destructor. open() sets the hints, starts SDL, tries the window with multisampling and then
 * without, and finally makes the context current and sets the swap interval. The other methods
 * mostly pass requests on to SDL and do nothing, or give a fallback value, while there is no
 * window.
 */
#include "platform/render/Window.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>

namespace brawler {

// Releases in reverse order of creation: the context needs its window, and both need the video
// subsystem. Each step is checked because open() may have failed at any stage.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

bool Window::open(const WindowOptions& o, std::string& err) {
    // Touch is handled as touch; no mouse events made up from fingers.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Phones: the back button comes to the game (as AC Back, which is Escape) instead of closing
    // it, and the display may be turned either way.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight Portrait PortraitUpsideDown");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        err = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    // Set before the window is tried, so the destructor also shuts SDL down when window creation
    // fails.
    sdlStarted_ = true;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // SDL reads these attributes when it creates the window, so a new sample count needs a new
    // window as well as a new context. If o.msaa is 0, the first failure already returns and
    // nothing is tried twice.
    for (int samples : {o.msaa, 0}) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // the silhouettes' mask
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(o.width, 64), std::max(o.height, 64), flags);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        if (context_) break;
        // The error is read before SDL_DestroyWindow, which could replace it.
        err = std::string("cannot create an OpenGL ES 3 window: ") + SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (samples == 0) return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    setVsync(o.vsync);
    // A failed multisampled attempt leaves its message in err even though the second one worked.
    err.clear();
    return true;
}

Vec2 Window::drawableSize() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    // At least 1 by 1, so that callers can divide by the size when there is no window or it has
    // shrunk to nothing.
    return {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
}

void Window::swap() {
    if (!window_) return;
    SDL_GL_SwapWindow(window_);
    if (!vsync_) glFinish();
}

// vsync_ holds what was obtained, not what was asked for. swap() relies on it: when it is false,
// glFinish does the waiting.
void Window::setVsync(bool on) {
    // Adaptive sync first (late frames tear instead of halving the rate), then plain vsync.
    if (!on || SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(on ? 1 : 0);
    // An offscreen surface has no display to wait for, whatever the interval says.
    vsync_ = on && SDL_GL_GetSwapInterval() != 0 && !isOffscreen();
}

bool Window::isOffscreen() const {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && SDL_strcmp(driver, "offscreen") == 0;
}

int Window::refreshRate() const {
    SDL_DisplayMode mode;
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    // SDL reports a failed display lookup as a negative index; the first display is used then.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void Window::setFullscreen(bool on) {
    if (window_) SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::resize(int width, int height) {
    if (window_) SDL_SetWindowSize(window_, std::max(width, 64), std::max(height, 64));
}

bool Window::wantsClose(const SDL_Event& e) const {
    if (e.type == SDL_QUIT) return true;
    // Close events carry a window ID, and one meant for another window must not end the game.
    return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
           e.window.windowID == SDL_GetWindowID(window_);
}

}  // namespace brawler
