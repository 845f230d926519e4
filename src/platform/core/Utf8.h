#pragma once
// Text that comes from outside (the network, files, the profile) may hold any bytes. Before it
// is logged, traced, shown or stored it is checked here, and what is not valid UTF-8 is written
// byte by byte as \xNN, so a damaged name can neither break a JSON writer nor a terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace brawler {

// Length of the well-formed UTF-8 sequence at s[at] (1 to 4), or 0 when the byte there does
// not start one: a stray continuation byte, an overlong form, a surrogate, a code point above
// U+10FFFF or a sequence cut short.
std::size_t utf8SequenceLength(std::string_view s, std::size_t at);

bool isValidUtf8(std::string_view s);

// s with every byte that is not part of a well-formed sequence written as \xNN (upper-case
// hex); valid text comes back unchanged.
std::string escapeInvalidUtf8(std::string_view s);

// Why s cannot serve as a name (a nickname, a room, scene, template or method name): "" when
// it is valid UTF-8 free of control characters (C0, DEL and C1), else a cause that shows the
// first faulty byte or character escaped, e.g. "is not valid UTF-8 (byte \xFF at 0)".
std::string nameFault(std::string_view s);

// The longest prefix of s of at most maxBytes that does not end inside a UTF-8 sequence.
std::string_view cutAtCharBoundary(std::string_view s, std::size_t maxBytes);

}  // namespace brawler
