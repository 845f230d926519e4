/*
 * Chooses how the game starts: surveyDevices asks SDL what the machine has, and decideStartMode
 * judges those numbers without calling SDL.
 */
#include "platform/input/StartMode.h"

#include <SDL.h>

namespace brawler {

StartMode decideStartMode(const DeviceSurvey& d) {
    StartMode m;
    // Without a count of keyboards, a system with a keyboard of its own on screen is a phone's.
    const bool noKeyboard = d.keyboards == 0 || (d.keyboards < 0 && d.screenKeyboard);
    m.touchFirst = d.touchScreens > 0 && noKeyboard;
    if (!m.touchFirst) return m;
    m.fullscreen = true;
    // An unknown display size leaves the default width and height.
    if (d.displayWidth > 0 && d.displayHeight > 0) {
        m.width = d.displayWidth;
        m.height = d.displayHeight;
    }
    return m;
}

DeviceSurvey surveyDevices(int keyboards) {
    DeviceSurvey d;
    d.keyboards = keyboards;
    // If video cannot start, the survey holds the keyboard count alone.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return d;
    // Direct devices are touch screens; trackpads are passed over.
    for (int i = 0; i < SDL_GetNumTouchDevices(); ++i)
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT)
            ++d.touchScreens;
    d.screenKeyboard = SDL_HasScreenKeyboardSupport() == SDL_TRUE;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        d.displayWidth = mode.w;
        d.displayHeight = mode.h;
    }
    // Pairs with the init above, after the last query that needs video.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return d;
}

}  // namespace brawler
