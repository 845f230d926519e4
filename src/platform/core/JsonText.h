#pragma once
// Reading JSON that anyone may have edited (data files, scripts, settings): a size limit, a
// nesting limit, and faults reported with the place they are at.
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace brawler {

using Json = nlohmann::ordered_json;

// No file of ours nests anywhere near this deep; the loaders walk one call per level, so a
// deeper file would only exhaust the stack.
constexpr int kMaxJsonDepth = 256;
// Data files, scripts and settings are small; a bigger file is refused before it is read.
constexpr std::size_t kMaxJsonFileBytes = 64u << 20;

enum class FileRead { Ok, Missing, Failed };

// Reads a whole regular file of at most maxBytes into out. Missing when nothing is there;
// Failed with err set when it is a folder, a FIFO or a device, too big, or unreadable.
// Never throws.
FileRead readTextFile(const std::string& path, std::size_t maxBytes, std::string& out,
                      std::string& err);

// Parses text with the nesting limit; false with err "line L, column C: what was wrong".
bool parseJsonText(std::string_view text, Json& out, std::string& err);

// readTextFile + parseJsonText; err is "<path>: ..." (a missing file is an error here).
bool loadJsonFile(const std::string& path, Json& out, std::string& err);

// "" when text nests arrays and objects no deeper than maxDepth, else where it goes deeper.
std::string checkJsonDepth(std::string_view text, int maxDepth = kMaxJsonDepth);

// A text taken from input as it may stand inside a one-line message: control characters,
// quotes and backslashes are escaped the way JSON writes them, bytes that are not valid UTF-8
// as \xNN.
std::string escapeForMessage(std::string_view s);

// A message as one line: control characters (a newline from a file name, an escape sequence)
// are written as \n, \t, \u001b..., bytes that are not valid UTF-8 as \xNN; everything else
// stays as it is.
std::string escapeControl(std::string_view s);

// Rewrites, in place, every string and key of j that is not valid UTF-8 with its bad bytes as
// \xNN (escapeInvalidUtf8), so that dumping j cannot throw; returns j.
Json& escapeInvalidUtf8Strings(Json& j);

}  // namespace brawler
