// The settings file's text: read whole or refused whole, within the documented ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Settings.h"

using namespace brawler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Settings s;
    std::string err;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (Settings::parse(text, s, err)) {
        // The volume range is tested as a negation so that NaN, for which both comparisons are
        // false, aborts too; volume < 0 || volume > 1 would let it through. The limits themselves
        // pass.
        if (!(s.volume >= 0.0f && s.volume <= 1.0f) || s.width < 64 || s.width > 16384 ||
            s.height < 64 || s.height > 16384 || !validMsaa(s.msaa))
            std::abort();
    } else if (err.empty() || err.find('\n') != std::string::npos) {
        std::abort();
    }
    return 0;
}
