/*
 * Walks text one UTF-8 sequence at a time: utf8SequenceLength judges the bytes at an offset, and
 * the validity check, the escaper and the name check step forward by the length it returns. A
 * length of 0 marks a bad byte, which each of these loops has to handle itself, since adding 0
 * would never advance. Cutting at a boundary looks at continuation bits alone and validates
 * nothing.
 */
#include "platform/core/Utf8.h"

#include <cstdio>

namespace brawler {

namespace {

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

std::string hexByte(unsigned char c) {
    // The unsigned parameter matters: a signed 0xFF would be widened and print as FFFFFFFF instead
    // of FF.
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    return buf;
}

// The code point of the well-formed sequence of n bytes at s[at].
char32_t decode(std::string_view s, std::size_t at, std::size_t n) {
    // Does no checks of its own, so n must come from utf8SequenceLength for the same offset.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
    switch (n) {
        case 1:
            return b(0);
        case 2:
            // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            return (char32_t(b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return (char32_t(b(0) & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default:
            return (char32_t(b(0) & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) |
                   (char32_t(b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view s, std::size_t at) {
    if (at >= s.size()) return 0;
    const auto c = static_cast<unsigned char>(s[at]);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // E0 A0 80 is U+0800, the first code point that needs three bytes; ED 9F BF is U+D7FF, the
        // last before the surrogates.
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;  // a continuation byte, C0/C1 (overlong) or F5..FF
    }
    // Must precede the read of s[at + 1], as n is at least 2 here.
    if (at + n > s.size()) return 0;
    const auto second = static_cast<unsigned char>(s[at + 1]);
    if (second < lo || second > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (!continuation(static_cast<unsigned char>(s[at + i]))) return 0;
    return n;
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string escapeInvalidUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceLength(s, i);
        if (n == 0) {
            out += hexByte(static_cast<unsigned char>(s[i]));
            // Skips one byte only, so good text after a broken lead survives: E2 41 becomes \xE2
            // followed by A.
            ++i;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out;
}

std::string nameFault(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceLength(s, i);
        if (n == 0)
            return "is not valid UTF-8 (byte " + hexByte(static_cast<unsigned char>(s[i])) +
                   " at " + std::to_string(i) + ")";
        const char32_t cp = decode(s, i, n);
        // Tests the code point, not the bytes: C2 85 is the control U+0085, yet 85 may also occur
        // inside a printable character.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
            return std::string("holds a control character (") + buf + " at " + std::to_string(i) +
                   ")";
        }
        i += n;
    }
    return {};
}

std::string_view cutAtCharBoundary(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    // s[end] is the first byte left out. For 61 C3 A9 and maxBytes 2, s[2] is a continuation, so
    // end drops to 1, where C3 stops the loop and "a" remains.
    std::size_t end = maxBytes;
    // Back off the continuation bytes of a sequence that the cut would split.
    while (end > 0 && continuation(static_cast<unsigned char>(s[end]))) --end;
    return s.substr(0, end);
}

}  // namespace brawler
