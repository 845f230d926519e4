#pragma once
// What brawler and brawler-roomd share on the command line: numbers in messages as people write
// them, range checks that say what they expected, a help page whose columns keep apart, and
// CLI11's own messages on one line behind the program's name. Header-only: brawler-roomd links
// none of the game's app code.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/core/JsonText.h"

namespace brawler::cli {

// 5, 0.5, 31536000: as typed, no trailing zeros.
inline std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// A whole number from lo to hi: "expected 0 to 65535, got 70000".
inline CLI::Validator wholeRange(long long lo, long long hi) {
    return CLI::Validator(
        [lo, hi](std::string& s) -> std::string {
            long long v = 0;
            const char* end = s.data() + s.size();
            const auto [p, ec] = std::from_chars(s.data(), end, v);
            if (s.empty() || ec != std::errc() || p != end || v < lo || v > hi)
                return "expected " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " +
                       s;
            return {};
        },
        "");
}

// A duration in seconds from lo to hi: "expected 0.5 s to 600 s, got 0.1".
inline CLI::Validator secondsRange(double lo, double hi) {
    return CLI::Validator(
        [lo, hi](std::string& s) -> std::string {
            double v = 0.0;
            const char* end = s.data() + s.size();
            const auto [p, ec] = std::from_chars(s.data(), end, v);
            if (s.empty() || ec != std::errc() || p != end || !std::isfinite(v) || v < lo || v > hi)
                return "expected " + number(lo) + " s to " + number(hi) + " s, got " + s;
            return {};
        },
        "");
}

// The help page: option and value on the left, the text wrapped to 80 columns on the right; an
// option too wide for its column takes a line of its own, so the two never run together.
class HelpFormatter : public CLI::Formatter {
  public:
    static constexpr std::size_t kColumn = 32;
    static constexpr std::size_t kWidth = 80;

    HelpFormatter() { column_width(kColumn); }

    std::string make_option(const CLI::Option* opt, bool positional) const override {
        const std::string left = "  " + make_option_name(opt, positional) + make_option_opts(opt);
        std::string out = left;
        if (left.size() + 2 > kColumn)
            out += "\n" + std::string(kColumn, ' ');
        else
            out += std::string(kColumn - left.size(), ' ');
        return out + wrap(make_option_desc(opt)) + "\n";
    }

  private:
    static std::string wrap(const std::string& text) {
        const std::size_t room = kWidth - kColumn;
        std::string out, line;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t next = text.find(' ', at);
            if (next == std::string::npos) next = text.size();
            const std::string word = text.substr(at, next - at);
            if (!line.empty() && line.size() + 1 + word.size() > room) {
                out += line + "\n" + std::string(kColumn, ' ');
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
            at = next + 1;
        }
        return out + line;
    }
};

// A parse error as one line behind the program's name, then where to look; returns 2.
inline int refuseArguments(const char* program, const CLI::ParseError& e) {
    std::fprintf(stderr, "%s: %s\nRun with --help for more information.\n", program,
                 escapeControl(e.what()).c_str());
    return 2;
}

// Names the options' values the way the help page and the messages do.
inline void useHouseStyle(CLI::App& app) {
    app.formatter(std::make_shared<HelpFormatter>());
    app.get_formatter()->label("OPTIONS", "OPTION...");
}

}  // namespace brawler::cli
