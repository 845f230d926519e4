/*
 * Checks an address, counts it, then either traces it or passes it to SDL, depending on live.
 */
#include "platform/os/UrlOpener.h"

#include <SDL.h>

#include <algorithm>

#include "platform/core/World.h"

namespace brawler {

bool UrlOpener::acceptable(const std::string& url) {
    constexpr std::string_view kScheme = "https://";
    // At least one character must follow the 8 of the scheme, so lengths 9 to 2048 go on.
    if (url.size() <= kScheme.size() || url.size() > 2048) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    // Control characters and spaces have no place in an address handed to the system.
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and wrongly match the <= 0x20
        // test.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

bool UrlOpener::open(const std::string& url) {
    if (!acceptable(url)) {
        world_.log().error("url: refused to open an address that is not https://");
        return false;
    }
    // Counted before SDL is asked, so a failed opening still counts.
    ++opened_;
    if (!live) {
        world_.traceEvent("url", url);
        return true;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        world_.log().error(std::string("url: the address could not be opened: ") + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace brawler
