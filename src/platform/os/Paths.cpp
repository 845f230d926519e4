/*
 * Works out folders from SDL's base path and the environment. The data search probes its
 * candidates on disk in order, while the user folders are only composed as text, neither checked
 * nor created.
 */
#include "platform/os/Paths.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace brawler {

namespace fs = std::filesystem;

std::string executableDir() {
    char* base = SDL_GetBasePath();
    if (!base) return {};
    std::string dir = base;
    // SDL hands over ownership of the string, so it is freed once copied.
    SDL_free(base);
    return dir;
}

std::vector<std::string> dataFolderCandidates(const std::string& fallback) {
    std::vector<std::string> out;
    const std::string exe = executableDir();
    if (!exe.empty()) {
        // From /usr/bin/ this is /usr/bin/../share/games/brawler, which findDataFolder would
        // shorten to /usr/share/games/brawler.
        out.push_back(exe + "../share/games/brawler");  // Debian's place for games' data
        out.push_back(exe + "../share/brawler");
        out.push_back(exe + "assets");
        out.push_back(exe + "../assets");
    }
    if (!fallback.empty()) out.push_back(fallback);
    return out;
}

std::string findDataFolder(const std::string& fallback) {
    for (const std::string& dir : dataFolderCandidates(fallback)) {
        std::error_code ec;
        // With ec, a missing or unreadable candidate counts as false instead of throwing.
        if (fs::is_directory(fs::path(dir) / "scenes", ec))
            return fs::weakly_canonical(dir, ec).string();
    }
    return fallback;
}

namespace {

std::string userFolder(const char* variable, const fs::path& underHome) {
    const char* xdg = std::getenv(variable);
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset: with HOME=/home/u, stateFolder then gives
    // /home/u/.local/state/brawler.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / "brawler").string();
    if (home && *home) return (fs::path(home) / underHome / "brawler").string();
    return {};
}

}  // namespace

std::string stateFolder() {
    return userFolder("XDG_STATE_HOME", fs::path(".local") / "state");
}

std::string userDataFolder() {
    return userFolder("XDG_DATA_HOME", fs::path(".local") / "share");
}

std::string configFolder() {
    return userFolder("XDG_CONFIG_HOME", ".config");
}

}  // namespace brawler
