/*
 * Splits at the last colon, so "::1:7777" gives host "::1" and port 7777.
 */
#include "platform/net/ServerAddress.h"

#include <charconv>

namespace brawler {

bool parseServerAddress(const std::string& text, std::string& host, std::uint16_t& port,
                        std::string& error) {
    const auto colon = text.rfind(':');
    // A number too large for unsigned leaves this 0, which the value == 0 test refuses; host and
    // port are untouched on failure.
    unsigned value = 0;
    const char* end = text.data() + text.size();
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() ||
        std::from_chars(text.data() + colon + 1, end, value).ptr != end || value == 0 ||
        value > 65535)
        return error = "room server \"" + text + "\": expected HOST:PORT (port 1 to 65535)", false;
    host = text.substr(0, colon);
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace brawler
