#pragma once
// Numbers as the interface writes them: whole values without a fraction, others in the
// shortest general form (7 -> "7", 70.5 -> "70.5", -3 -> "-3").
#include <cmath>
#include <cstdio>
#include <string>

namespace brawler {

inline std::string formatNumber(float v) {
    char buf[32];
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e9f)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    else
        std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}

}  // namespace brawler
