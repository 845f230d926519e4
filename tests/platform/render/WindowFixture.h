/*
 * Runs the whole path from input event to drawn pixel. The event helpers put synthetic SDL events
 * in the queue, and frame() hands them to the input, steps the world once and reads the picture
 * back into pixels. SetUp opens the window and the renderer; a test then calls load() before
 * frame() or find(), since both use the world that load() creates. Queued events have no effect
 * until the next frame().
 */
#pragma once
// A real window (SDL offscreen driver, no display needed) drawing a scene from the render test
// data, with live SDL input: tests push SDL events, run frames and read the frame's pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "RenderTestSupport.h"
#include "platform/input/SdlInput.h"
#include "platform/render/RenderService.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Window.h"
#include "platform/ui/PointerRouter.h"

namespace brawler::test {

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The 0 keeps a variable that the environment already sets, so a run can choose another
        // driver.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // An offscreen window never has the focus; controllers must still report.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 0);
        WindowOptions o;
        // firstSize is read here, so a derived fixture must set it before calling this SetUp.
        o.width = static_cast<int>(firstSize.x);
        o.height = static_cast<int>(firstSize.y);
        o.vsync = false;
        o.msaa = 0;
        window = std::make_unique<Window>();
        std::string err;
        if (!window->open(o, err)) GTEST_SKIP() << "no GLES context here: " << err;
        renderer = std::make_unique<Renderer>();
        ASSERT_TRUE(renderer->init(err)) << err;
        renderer->assetsRoot = renderData();
    }

    void TearDown() override {
        // Users go before what they use: the input was built on the router and the world, and the
        // renderer's GL objects need the window's context while they are released.
        input.reset();
        pointers.reset();
        world.reset();
        renderer.reset();
        window.reset();
    }

    // Loads a scene of tests/data/render into a fresh world drawn by this window.
    void load(const std::string& scene) {
        input.reset();
        pointers.reset();
        world = std::make_unique<SceneWorld>(scene);
        ASSERT_TRUE(world->loaded) << world->error;
        // The size is asked for through the window on each call, so it follows a resize.
        world->world().service<RenderService>().attach(renderer.get(),
                                                       [this] { return window->drawableSize(); });
        pointers = std::make_unique<PointerRouter>(world->world());
        input = std::make_unique<SdlInput>(world->world(), window->handle(), *pointers);
    }

    // Hands the pending SDL events to the input, runs one frame and keeps its pixels.
    void frame() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) input->handleEvent(e);
        world->tw.frames(1);
        const Vec2 s = window->drawableSize();
        // Read before the swap, since the back buffer's contents are undefined after it.
        pixels = readFramePixels(static_cast<int>(s.x), static_cast<int>(s.y));
        window->swap();
    }

    Vec2 screen() const { return window->drawableSize(); }

    void push(const SDL_Event& e) {
        // SDL_PushEvent takes a non-const pointer but copies the event into its queue, so a local
        // copy is enough.
        SDL_Event copy = e;
        SDL_PushEvent(&copy);
    }
    void mouseButton(Vec2 at, bool down, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window->handle());
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<int>(at.x);
        e.button.y = static_cast<int>(at.y);
        push(e);
    }
    void mouseMove(Vec2 to, Vec2 rel = Vec2(0.0f)) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window->handle());
        e.motion.x = static_cast<int>(to.x);
        e.motion.y = static_cast<int>(to.y);
        e.motion.xrel = static_cast<int>(rel.x);
        e.motion.yrel = static_cast<int>(rel.y);
        push(e);
    }
    void finger(Uint32 type, SDL_FingerID id, Vec2 at, Vec2 delta = Vec2(0.0f)) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        // SDL touch positions and deltas are fractions of the window, so x 320 on a 640 wide
        // screen is sent as 0.5.
        e.tfinger.x = at.x / screen().x;
        e.tfinger.y = at.y / screen().y;
        e.tfinger.dx = delta.x / screen().x;
        e.tfinger.dy = delta.y / screen().y;
        e.tfinger.pressure = 1.0f;
        push(e);
    }
    void keyEvent(SDL_Scancode s, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window->handle());
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = s;
        e.key.keysym.sym = SDL_GetKeyFromScancode(s);
        push(e);
    }
    void text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(window->handle());
        // The event has a fixed buffer of 32 bytes, so text beyond 31 bytes is cut off.
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        push(e);
    }

    // Null means either that no object has this name or that the object has no T.
    template <class T>
    T* find(const std::string& name) {
        SceneObject* o = world->scene().find(name);
        return o ? o->getComponent<T>() : nullptr;
    }

    Vec2 firstSize{640, 360};
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<PointerRouter> pointers;  // before the input that uses it
    std::unique_ptr<SdlInput> input;
    // Overwritten by each frame(), so a test that compares two frames copies it first.
    Pixels pixels;
};

}  // namespace brawler::test
