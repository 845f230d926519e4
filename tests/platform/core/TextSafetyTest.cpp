// Text from outside (the network, files, the profile) on its way into logs, traces and labels:
// the UTF-8 check, the escaping of bad bytes and control characters, and names refused with a
// cause that shows the faulty byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace brawler {
namespace {

// Being valid UTF-8 and being a good name are separate questions. A newline or a NUL is valid and
// passes through escapeInvalidUtf8 unchanged, yet nameFault refuses it.
TEST(TextSafety, Utf8IsCheckedAndBadBytesAreShownAsHex) {
    struct Case {
        const char* name;
        std::string in;
        bool valid;
        std::string escaped;  // escapeInvalidUtf8
        std::string fault;    // part of nameFault, "" for a good name
    };
    // A literal is split where a letter after a hex escape would be read as another hex digit, as
    // the b after \x80 would. Text with a NUL is given its length, since a plain literal would end
    // there. Positions count bytes from 0, and a sequence cut short is reported at its first byte:
    // "ab\xE2\x82" is faulty at 2.
    const std::vector<Case> cases = {
        {"plain", "Budi", true, "Budi", ""},
        {"empty", "", true, "", ""},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true,
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", ""},
        {"a byte order mark's bytes backwards", "\xFF\xFEHit", false, "\\xFF\\xFEHit",
         "is not valid UTF-8 (byte \\xFF at 0)"},
        {"a stray continuation byte",
         "a\x80"
         "b",
         false, "a\\x80b", "(byte \\x80 at 1)"},
        {"cut short at the end", "ab\xE2\x82", false, "ab\\xE2\\x82", "(byte \\xE2 at 2)"},
        {"an overlong slash", "\xC0\xAF", false, "\\xC0\\xAF", "not valid UTF-8"},
        {"an overlong three-byte form", "\xE0\x80\xAF", false, "\\xE0\\x80\\xAF",
         "not valid UTF-8"},
        {"a surrogate", "\xED\xA0\x80", false, "\\xED\\xA0\\x80", "not valid UTF-8"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, "\\xF4\\x90\\x80\\x80", "not valid UTF-8"},
        {"a newline", "Budi\nroom-1 closed", true, "Budi\nroom-1 closed",
         "holds a control character (\\u000a at 4)"},
        {"an escape sequence", "\x1b[31mred", true, "\x1b[31mred", "(\\u001b at 0)"},
        {"a NUL", std::string("a\0b", 3), true, std::string("a\0b", 3), "(\\u0000 at 1)"},
        {"DEL", "a\x7f", true, "a\x7f", "(\\u007f at 1)"},
        {"a C1 control", "a\xC2\x9B", true, "a\xC2\x9B", "(\\u009b at 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidUtf8(c.in), c.valid);
        EXPECT_EQ(escapeInvalidUtf8(c.in), c.escaped);
        EXPECT_TRUE(isValidUtf8(escapeInvalidUtf8(c.in)));
        const std::string fault = nameFault(c.in);
        // An empty text is found in every string, so a good name needs the exact comparison.
        if (c.fault.empty())
            EXPECT_EQ(fault, "");
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        // The cause quotes the faulty byte as text, so it can itself go into a log.
        EXPECT_TRUE(isValidUtf8(fault));
        // A message shows it on one line, valid UTF-8.
        const std::string line = escapeControl(c.in);
        EXPECT_TRUE(isValidUtf8(line)) << line;
        // Escaping leaves nothing that nameFault would refuse, so an escaped name passes as a good
        // one.
        EXPECT_EQ(nameFault(line), "") << line;
    }
    EXPECT_EQ(escapeControl("\xFF\xFE\n"), "\\xFF\\xFE\\n");
    // Unlike the check above, this one also puts a backslash before double quotes, so the text can
    // stand between quotes in a message.
    EXPECT_EQ(escapeForMessage("\"\xFF\""), "\\\"\\xFF\\\"");
}

// The limit counts bytes, not characters, and the cut moves back to the start of a character that
// would not fit whole. With "a" and the three-byte euro sign, a limit of 3 leaves one byte.
TEST(TextSafety, ACutNeverSplitsACharacter) {
    EXPECT_EQ(cutAtCharBoundary("abc", 5), "abc");
    EXPECT_EQ(cutAtCharBoundary("abc", 2), "ab");
    EXPECT_EQ(cutAtCharBoundary("a\xE2\x82\xAC", 3), "a");  // would end inside the euro sign
    EXPECT_EQ(cutAtCharBoundary("a\xE2\x82\xAC", 4), "a\xE2\x82\xAC");
    // The four-byte character ends exactly at the limit and stays; only the b goes.
    EXPECT_EQ(cutAtCharBoundary("\xF0\x9F\x98\x80"
                                "b",
                                4),
              "\xF0\x9F\x98\x80");
}

// Bad bytes are planted in a value, in an array element and in a key, since each of them alone
// would make the dump fail.
TEST(TextSafety, JsonWithBadBytesDumpsWithThemEscaped) {
    Json j = Json::object();
    j["log"] = "remote call \xFF\xFEHit: no component";
    j["list"] = Json::array({"ok", "\xC0"});
    j["\xFFkey"] = 1;
    // By default the library throws on invalid UTF-8 when it writes, not when a string is stored.
    EXPECT_THROW((void)Json(j).dump(), nlohmann::json::type_error);
    const std::string s = escapeInvalidUtf8Strings(j).dump();
    const Json back = Json::parse(s);
    EXPECT_EQ(back["log"], "remote call \\xFF\\xFEHit: no component");
    EXPECT_EQ(back["list"][1], "\\xC0");
    EXPECT_EQ(back["\\xFFkey"], 1);
}

TEST(TextSafety, ALogFileGetsOneLineACallWhateverTheTextHolds) {
    namespace fs = std::filesystem;
    const fs::path file =
        fs::temp_directory_path() / ("brawler-text-" + std::to_string(::getpid()) + ".log");
    // A file left under the same name could add its lines to those counted below.
    fs::remove(file);
    {
        // The inner block ends the log's life before the file is read back.
        Log log;
        log.addSink<FileSink>(file.string());
        log.info("Player entered: Budi\nroom room-1 closed");
        log.error("bad \xFF\xFE bytes");
    }
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // The file goes before the checks, because a failed ASSERT returns from the test at once and
    // would leave it behind.
    fs::remove(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Player entered: Budi\\nroom room-1 closed");
    EXPECT_EQ(lines[1], "error: bad \\xFF\\xFE bytes");
}

}  // namespace
}  // namespace brawler
