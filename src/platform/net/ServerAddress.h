#pragma once
#include <cstdint>
#include <string>

namespace brawler {

// Splits "HOST:PORT"; false with error set when it is not one.
bool parseServerAddress(const std::string& text, std::string& host, std::uint16_t& port,
                        std::string& error);

}  // namespace brawler
