#pragma once
// The player's settings for the windowed game, in $XDG_CONFIG_HOME/brawler/settings.json
// (else ~/.config/brawler/settings.json):
//   {"volume": 0.8, "lookSensitivity": 1.0, "width": 1280, "height": 720, "fullscreen": false,
//    "vsync": true, "msaa": 4, "roomServer": "HOST:PORT", "adSdkKey": "...", "adLoadDelay": 1.0,
//    "profileUrl": "https://...", "language": "en"}
// The environment variable BRAWLER_AD_KEY, when set, gives the ad SDK key instead. The key is a
// secret of the app: it is never logged, traced or shown, and messages never quote it.
// Every key is optional. A missing file means the defaults; a bad one (or a folder, a FIFO or a
// device in its place) gives one message and the defaults (nothing half-applied).
#include <string>

#include "platform/os/UrlOpener.h"

namespace brawler {

struct Settings {
    float volume = 1.0f;           // 0..1
    float lookSensitivity = 1.0f;  // multiplies every look input
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    int msaa = 4;              // multisampling: 0 off (cheaper on software GPUs), 2, 4, 8
    std::string adSdkKey;      // letters, digits and hyphens
    double adLoadDelay = 1.0;  // seconds the local ad network takes to fetch an ad
    std::string profileUrl = UrlOpener::kDefaultProfilePage;  // the makers' page
    std::string roomServer;  // online play's room server; empty: the game hosts one
    std::string language;    // the texts' language ("en", "id"); empty: as the game writes them

    static std::string defaultPath();
    // Reads path into out; false with message set when the file exists but is bad (out then
    // holds the defaults). A missing file is not an error.
    static bool load(const std::string& path, Settings& out, std::string& message);
    // The same for the file's text; err without the file's name.
    static bool parse(const std::string& text, Settings& out, std::string& err);

    // Writes the language into the file, keeping its other keys as they are (a missing file
    // is made); false with message set when the file cannot be read as settings or written.
    static bool saveLanguage(const std::string& path, const std::string& language,
                             std::string& message);

  private:
    static bool loadFile(const std::string& path, Settings& out, std::string& message);
};

// The multisampling levels drivers offer: 0 (off), 2, 4 and 8.
inline bool validMsaa(long long samples) {
    return samples == 0 || samples == 2 || samples == 4 || samples == 8;
}

}  // namespace brawler
