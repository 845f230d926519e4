#include "platform/core/JsonText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/Utf8.h"

namespace brawler {

namespace fs = std::filesystem;

namespace {

std::string place(std::size_t line, std::size_t column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Records the first fault of a parse and where it is; builds nothing.
class FaultFinder : public nlohmann::json_sax<Json> {
  public:
    // Each value callback returns true to keep the parser going. Only parse_error returns false,
    // which stops it, so at and what describe the first fault.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& ex) override {
        (void)token;
        at = position;
        what = ex.what();
        return false;
    }
    std::size_t at = 0;
    std::string what;
};

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at line 1,
// column 2: "; the place is said by us, so only the reason is kept.
std::string reason(const std::string& what) {
    std::size_t at = what.find("] ");
    std::string r = at == std::string::npos ? what : what.substr(at + 2);
    const std::size_t colon = r.find(": ");
    // The second cut needs the "parse error" start: other kinds of message may hold a colon that
    // belongs to the reason.
    if (r.rfind("parse error", 0) == 0 && colon != std::string::npos) r = r.substr(colon + 2);
    return r;
}

// The place where the parser stopped: line and column of the last character it read.
std::string faultPlace(std::string_view text, std::size_t consumed) {
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < consumed && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return place(line, column);
}

}  // namespace

FileRead readTextFile(const std::string& path, std::size_t maxBytes, std::string& out,
                      std::string& err) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        if (!ec || ec == std::errc::no_such_file_or_directory) {
            err = "no such file";
            return FileRead::Missing;
        }
        err = "cannot be read (" + ec.message() + ")";
        return FileRead::Failed;
    }
    if (fs::is_directory(st)) return err = "is a folder, not a file", FileRead::Failed;
    // A FIFO or a device would be read forever (or block until someone writes).
    if (!fs::is_regular_file(st)) return err = "is not a regular file", FileRead::Failed;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return err = "cannot be read (" + ec.message() + ")", FileRead::Failed;
    if (size > maxBytes)
        return err = "is " + std::to_string(size) + " bytes, more than the " +
                     std::to_string(maxBytes) + " a file of ours can be",
               FileRead::Failed;
    // stdio, not a stream: a stream takes a failing read for the end of the file, and an
    // unreadable file would pass for an empty one.
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    const auto reason = [] {
        return "cannot be read (" + std::string(errno ? std::strerror(errno) : "no reason given") +
               ")";
    };
    if (!f) return err = reason(), FileRead::Failed;
    std::string text;
    char chunk[16384];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
        text.append(chunk, n);
        if (text.size() > maxBytes) return err = "grew while it was read", FileRead::Failed;
        if (n < sizeof chunk) break;
    }
    if (std::ferror(f.get())) return err = reason(), FileRead::Failed;
    out = std::move(text);
    return FileRead::Ok;
}

std::string checkJsonDepth(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        ++column;
        if (c == '\n') {
            ++line;
            column = 0;
        }
        if (inString) {
            // The character after a backslash is stepped over, so an escaped quote does not end
            // the string and brackets after it are still not counted.
            if (c == '\\') {
                ++i;
                ++column;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return place(line, column) + ": expected at most " + std::to_string(maxDepth) +
                       " levels of nested arrays and objects";
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return {};
}

bool parseJsonText(std::string_view text, Json& out, std::string& err) {
    // This comes before the parse, so out keeps its old value when the nesting is too deep. After
    // a syntax fault it holds a discarded value instead.
    if (std::string deep = checkJsonDepth(text); !deep.empty()) return err = deep, false;
    // The last argument turns exceptions off: a fault gives a discarded value rather than a throw.
    out = Json::parse(text, nullptr, false);
    if (!out.is_discarded()) return true;
    // Again without building anything, for the reason and the place (nlohmann's own message
    // leaves the place out of some faults, a number too big among them).
    FaultFinder finder;
    if (Json::sax_parse(text, &finder)) return err = "not valid JSON", false;
    err = faultPlace(text, finder.at) + ": " + reason(finder.what);
    return false;
}

bool loadJsonFile(const std::string& path, Json& out, std::string& err) {
    std::string text;
    if (readTextFile(path, kMaxJsonFileBytes, text, err) != FileRead::Ok) {
        // The comparison depends on the exact words readTextFile uses for a missing file, so both
        // places must change together.
        err = path + ": " + (err == "no such file" ? "cannot be read (no such file)" : err);
        return false;
    }
    if (!parseJsonText(text, out, err)) {
        err = path + ": not valid JSON (" + err + ")";
        return false;
    }
    return true;
}

namespace {

bool escapeControlChar(unsigned char c, std::string& out) {
    switch (c) {
        case '\n':
            out += "\\n";
            return true;
        case '\r':
            out += "\\r";
            return true;
        case '\t':
            out += "\\t";
            return true;
        default:
            break;
    }
    if (c >= 0x20 && c != 0x7f) return false;
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", c);
    out += buf;
    return true;
}

}  // namespace

namespace {

// Walks s by UTF-8 sequence: a byte outside any well-formed sequence is written as \xNN,
// a control character by escapeControlChar, a quote or backslash (when quotes) behind a
// backslash; everything else as it stands.
std::string escapeText(std::string_view s, bool quotes) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8SequenceLength(s, i);
        if (n == 0) {
            out += escapeInvalidUtf8(s.substr(i, 1));
            ++i;
            continue;
        }
        if (n == 1) {
            const char ch = s[i];
            if (quotes && (ch == '"' || ch == '\\')) out += '\\';
            if (!escapeControlChar(static_cast<unsigned char>(ch), out)) out += ch;
        } else if (n == 2 && static_cast<unsigned char>(s[i]) == 0xC2 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            // U+0080..U+009F: C1 controls, which some terminals obey (U+009B starts a command)
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(s[i + 1]));
            out += buf;
        } else {
            out.append(s, i, n);
        }
        i += n;
    }
    return out;
}

void escapeStrings(Json& j) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (!isValidUtf8(s)) j = escapeInvalidUtf8(s);
        return;
    }
    if (j.is_array()) {
        for (Json& e : j) escapeStrings(e);
        return;
    }
    if (!j.is_object()) return;
    bool badKey = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        badKey = badKey || !isValidUtf8(it.key());
        escapeStrings(it.value());
    }
    if (!badKey) return;
    Json fixed = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it)
        fixed[escapeInvalidUtf8(it.key())] = std::move(it.value());
    j = std::move(fixed);
}

}  // namespace

std::string escapeForMessage(std::string_view s) {
    return escapeText(s, true);
}

std::string escapeControl(std::string_view s) {
    return escapeText(s, false);
}

Json& escapeInvalidUtf8Strings(Json& j) {
    escapeStrings(j);
    return j;
}

}  // namespace brawler
