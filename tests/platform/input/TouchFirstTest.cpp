// A phone is played touch first: full screen, the way the display is turned, and its back
// gesture (AC Back) is the Escape key.
#include <gtest/gtest.h>

#include "platform/input/SdlInput.h"
#include "platform/input/StartMode.h"
#include "platform/ui/PointerRouter.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

TEST(StartModeTest, ATouchScreenWithNoKeyboardStartsTouchFirstAtTheDisplaysSize) {
    struct Case {
        DeviceSurvey d;
        StartMode m;
    };
    const Case cases[] = {
        // A phone held upright, the kernel listing no keyboard.
        {{1, 0, false, 720, 1440}, {true, true, 720, 1440}},
        // Sideways.
        {{1, 0, false, 2400, 1080}, {true, true, 2400, 1080}},
        // An Android phone: no count of keyboards, but a keyboard of its own on screen.
        {{1, -1, true, 1080, 2400}, {true, true, 1080, 2400}},
        // The display's size unknown: full screen at whatever it is.
        {{2, 0, false, 0, 0}, {true, true, 0, 0}},
        // A laptop with a touch screen and its keyboard: the window as asked.
        {{1, 1, false, 1920, 1080}, {false, false, 0, 0}},
        // No touch screen (a touchpad does not count), or no way to tell about keyboards.
        {{0, 0, false, 1920, 1080}, {false, false, 0, 0}},
        {{1, -1, false, 1920, 1080}, {false, false, 0, 0}},
    };
    for (const Case& c : cases) {
        const StartMode m = decideStartMode(c.d);
        EXPECT_EQ(m.touchFirst, c.m.touchFirst) << c.d.touchScreens << " " << c.d.keyboards;
        EXPECT_EQ(m.fullscreen, c.m.fullscreen) << c.d.touchScreens << " " << c.d.keyboards;
        EXPECT_EQ(m.width, c.m.width) << c.d.displayWidth;
        EXPECT_EQ(m.height, c.m.height) << c.d.displayHeight;
    }
}

SDL_Keysym keysym(SDL_Scancode code, SDL_Keycode sym) {
    SDL_Keysym k{};
    k.scancode = code;
    k.sym = sym;
    return k;
}

TEST(InputMappingTest, TheBackGestureAndTheEscapeKeyAreEscape) {
    struct Case {
        SDL_Keysym key;
        std::optional<Key> game;
    };
    const Case cases[] = {
        {keysym(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), Key::Escape},
        {keysym(SDL_SCANCODE_AC_BACK, SDLK_AC_BACK), Key::Escape},
        {keysym(SDL_SCANCODE_UNKNOWN, SDLK_AC_BACK), Key::Escape},
        {keysym(SDL_SCANCODE_SPACE, SDLK_SPACE), Key::Space},
        {keysym(SDL_SCANCODE_W, SDLK_z), Key::W},  // by place on the keyboard, not by letter
        {keysym(SDL_SCANCODE_AC_HOME, SDLK_AC_HOME), std::nullopt},
        {keysym(SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyFor(c.key), c.game) << SDL_GetScancodeName(c.key.scancode);

    // Through the live source: the back gesture goes down as Escape for one frame.
    TestWorld tw;
    PointerRouter routing(tw.world);
    SdlInput input(tw.world, nullptr, routing);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym = keysym(SDL_SCANCODE_AC_BACK, SDLK_AC_BACK);
    input.handleEvent(e);
    tw.frames(1);
    EXPECT_TRUE(tw.world.input().keyDown(Key::Escape));
    e.type = SDL_KEYUP;
    input.handleEvent(e);
    tw.frames(1);
    EXPECT_FALSE(tw.world.input().key(Key::Escape));
}

}  // namespace
}  // namespace brawler::test
