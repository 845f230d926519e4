#pragma once
// How the game starts on the device it finds itself on. On a touch screen with no keyboard (a
// phone, a tablet) it is played touch first: full screen at the display's own size, so the
// interface lays itself out upright or sideways as the display is turned, and the system's back
// gesture is the Escape key (SdlInput maps it). Anywhere else it opens the window it was asked
// for.
namespace brawler {

struct DeviceSurvey {
    int touchScreens = 0;         // direct touch devices (touchpads do not count)
    int keyboards = -1;           // typing keyboards; -1 when the system cannot tell
    bool screenKeyboard = false;  // the system brings up its own keyboard for typing
    int displayWidth = 0;         // the display as it is turned now, 0 when unknown
    int displayHeight = 0;
};

struct StartMode {
    bool touchFirst = false;
    bool fullscreen = false;
    int width = 0;  // 0: the size asked for
    int height = 0;
};

StartMode decideStartMode(const DeviceSurvey& d);

// The devices SDL sees (it starts SDL's video for the look); keyboards as the caller counted
// them (the system's device list, platform/os).
DeviceSurvey surveyDevices(int keyboards);

}  // namespace brawler
