/*
 * Checks how settings are read from a JSON file, how a chosen language is written back, and which
 * path is used by default. The reading tests write a file, call Settings::load and judge the
 * return value, the message and the Settings object together: after a refusal the message must
 * name the cause and the object must hold the defaults. The saving test compares the file's text
 * as well, since a save may touch only the language. Two tests change environment variables, which
 * belong to the whole process, so they tidy up before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/Settings.h"
#include "support/TempDir.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;

TEST(SettingsTest, AGoodFileIsReadAndABadOneGivesOneMessageAndTheDefaults) {
    const fs::path dir =
        fs::temp_directory_path() / ("brawler-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "settings.json").string();
    struct Case {
        const char* text;
        const char* message;  // empty: accepted
    };
    // Each message is looked for as a part of the real one, so a case may give just its telling
    // piece. 4294967298 is 2^32 + 2 and 1111111111111111 is larger still: neither fits a 32-bit
    // int, yet both must be answered with the plain range message.
    const Case cases[] = {
        {R"({"volume": 0.25, "lookSensitivity": 2.5, "width": 800, "height": 600, "fullscreen": true, "vsync": false,
             "msaa": 0, "roomServer": "10.0.0.5:7777"})",
         ""},
        {R"({})", ""},
        {R"({"volume": 1.5})", "\"volume\": expected a number from 0 to 1"},
        {R"({"width": 800.5})", "\"width\": expected a whole number of pixels"},
        {R"({"height": 20})", "\"height\": expected a number from 64 to 16384"},
        {R"({"fullscreen": "yes"})", "\"fullscreen\": expected true or false"},
        {R"({"msaa": 32})", "\"msaa\": expected 0, 2, 4 or 8 samples"},
        {R"({"msaa": 3})", "\"msaa\": expected 0, 2, 4 or 8 samples"},
        {R"({"width": 4294967298})", "\"width\": expected a number from 64 to 16384"},
        {R"({"height": 1111111111111111})", "\"height\": expected a number from 64 to 16384"},
        {R"({"widht": 800})", "\"widht\": unknown setting"},
        {R"({"adSdkKey": "ab-12", "adLoadDelay": 0.5, "profileUrl": "https://x.example/y"})", ""},
        {R"({"adSdkKey": "no spaces allowed"})",
         "\"adSdkKey\": expected letters, digits and hyphens"},
        {R"({"adSdkKey": 7})", "\"adSdkKey\": expected a text"},
        {R"({"adLoadDelay": -1})", "\"adLoadDelay\": expected a number from 0 to 60"},
        {R"({"roomServer": "10.0.0.5"})",
         "\"roomServer\": room server \"10.0.0.5\": expected HOST:PORT"},
        {R"({"roomServer": "h:70000"})", "expected HOST:PORT"},
        {R"({"roomServer": 7777})", "\"roomServer\": expected \"HOST:PORT\""},
        {R"({"volume": 0.5, )", "not valid JSON"},
        {R"([1])", "expected a JSON object"},
        {R"({"language": "id"})", ""},
        {R"({"language": ""})", ""},
        {R"({"language": "Indonesian"})", "\"language\": expected a language code"},
        {R"({"language": "../../etc"})", "\"language\": expected a language code"},
        {R"({"language": 1})", "\"language\": expected a language code"},
    };
    for (const Case& c : cases) {
        // The unnamed stream is closed at the end of this statement, so the text is in the file
        // before load opens it; each case overwrites the one before.
        std::ofstream(path) << c.text;
        Settings s;
        s.width = 1;  // load always starts from the defaults
        std::string message;
        const bool ok = Settings::load(path, s, message);
        EXPECT_EQ(ok, std::string(c.message).empty()) << c.text;
        if (ok) continue;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("using the default settings"), std::string::npos);
        const Settings d;
        EXPECT_EQ(s.width, d.width);
        EXPECT_EQ(s.volume, d.volume);  // nothing half-applied
    }
    Settings s;
    std::string message;
    // The loop leaves its last case in the file, so the first one is written again before its
    // values are checked one by one.
    std::ofstream(path) << cases[0].text;
    ASSERT_TRUE(Settings::load(path, s, message));
    EXPECT_FLOAT_EQ(s.volume, 0.25f);
    EXPECT_FLOAT_EQ(s.lookSensitivity, 2.5f);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.roomServer, "10.0.0.5:7777");
    EXPECT_FALSE(s.vsync);
    EXPECT_EQ(s.msaa, 0);
    // No file: the defaults, silently.
    EXPECT_TRUE(Settings::load((dir / "none.json").string(), s, message));
    // s still held 800 from the good file, so 1280 shows that load puts the defaults back even
    // when there is nothing to read.
    EXPECT_EQ(s.width, 1280);
    fs::remove_all(dir);
}

// The LANG button's choice goes into the file's "language" and nothing else changes: the other
// keys keep their values and their order; a file that is not good settings is left alone.
TEST(SettingsTest, SavingTheLanguageKeepsTheRestOfTheFile) {
    TempDir dir("settings-language");
    const std::string path = (dir / "conf" / "settings.json").string();
    std::string message;
    ASSERT_TRUE(Settings::saveLanguage(path, "en", message)) << message;  // folder and file made
    Settings s;
    ASSERT_TRUE(Settings::load(path, s, message));
    EXPECT_EQ(s.language, "en");

    // The language stands between other keys, so a save that removed it and added it at the end
    // would fail the exact comparison below.
    std::ofstream(path) << R"({"width": 800, "volume": 0.5, "language": "en", "msaa": 0})";
    ASSERT_TRUE(Settings::saveLanguage(path, "id", message)) << message;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\"width\":800,\"volume\":0.5,\"language\":\"id\",\"msaa\":0}\n");
    ASSERT_TRUE(Settings::saveLanguage(path, "", message));
    ASSERT_TRUE(Settings::load(path, s, message));
    EXPECT_EQ(s.language, "");
    EXPECT_EQ(s.width, 800);

    // The first text is broken JSON, the second is well-formed but has a key that load does not
    // know. Both must be refused with the file left as it was, byte for byte.
    for (const std::string bad : {R"({"width": 800,)", R"({"widht": 800})"}) {
        std::ofstream(path) << bad;
        EXPECT_FALSE(Settings::saveLanguage(path, "en", message));
        EXPECT_NE(message.find("the language is not saved"), std::string::npos) << message;
        std::ifstream again(path);
        EXPECT_EQ(
            std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
            bad);
    }
    EXPECT_FALSE(Settings::saveLanguage("", "en", message));
}

TEST(SettingsTest, TheAdKeyComesFromTheEnvironmentBeforeTheFile) {
    const fs::path path =
        fs::temp_directory_path() / ("brawler-adkey-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << R"({"adSdkKey": "from-file"})";
    Settings s;
    std::string message;
    // A key set in the shell that runs the tests would win over the file and fail the first check.
    unsetenv("BRAWLER_AD_KEY");
    ASSERT_TRUE(Settings::load(path.string(), s, message));
    EXPECT_EQ(s.adSdkKey, "from-file");
    EXPECT_EQ(s.profileUrl, "https://www.tiktok.com/@qoringamedev");
    setenv("BRAWLER_AD_KEY", "from-env", 1);
    ASSERT_TRUE(Settings::load(path.string(), s, message));
    EXPECT_EQ(s.adSdkKey, "from-env");
    ASSERT_TRUE(Settings::load("", s, message));  // no file at all
    EXPECT_EQ(s.adSdkKey, "from-env");
    // Later tests in the same process would otherwise still load this key.
    unsetenv("BRAWLER_AD_KEY");
    fs::remove(path);
}

// What can stand where the settings file should be: each gives one message and the defaults,
// never a crash or a read that does not end.
TEST(SettingsTest, WhatIsNotASettingsFileIsRefusedWithOneMessage) {
    const fs::path dir =
        fs::temp_directory_path() / ("brawler-settings-odd-" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder.json");
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here, so load has to refuse it by its type or the test would hang.
    ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    // The text before the brackets takes 11 columns and its brace is level 1. The 255 brackets in
    // columns 12 to 266 reach level 256, so the one in column 267 is the first too deep, which is
    // the place the message must name.
    std::ofstream(dir / "deep.json")
        << R"({"volume": )" << std::string(100000, '[') << std::string(100000, ']') << "}";
    // The file holds a backslash and an n, which JSON decodes to a real line break inside the key.
    // The message must show it escaped again, or it would no longer be one line.
    std::ofstream(dir / "key.json") << "{\"vol\\nume\": 1}";
    const std::string tooLong = (dir / std::string(5000, 'x')).string() + "/settings.json";
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {(dir / "folder.json").string(), "is a folder"},
        {(dir / "fifo.json").string(), "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {(dir / "deep.json").string(), "line 1, column 267: expected at most 256 levels"},
        {(dir / "key.json").string(), R"("vol\nume": unknown setting)"},
        {tooLong, "cannot be read (File name too long)"},
        {"/proc/self/mem", "cannot be read (Input/output error)"},  // opens, then fails to read
    };
    for (const Case& c : cases) {
        Settings s;
        std::string message;
        // Only the start of the path is printed, because one case has a folder name of 5000
        // characters.
        EXPECT_FALSE(Settings::load(c.path, s, message)) << c.path.substr(0, 80);
        EXPECT_NE(message.find(c.message), std::string::npos) << message.substr(0, 300);
        EXPECT_NE(message.find("using the default settings"), std::string::npos);
        EXPECT_EQ(message.find('\n'), std::string::npos) << message.substr(0, 300);
        EXPECT_EQ(s.width, Settings{}.width);
    }
    fs::remove_all(dir);
}

TEST(SettingsTest, TheFileLivesInTheUsersConfigFolder) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, since the setenv calls below may invalidate the pointer getenv returned;
    // afterwards oldXdg serves only to tell set from unset.
    const std::string keep = oldXdg ? oldXdg : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(Settings::defaultPath(), "/tmp/cfg/brawler/settings.json");
    // The XDG rules accept absolute paths only, so a relative one must fall back to .config under
    // HOME.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    // Gives HOME a value if it has none: the expected path below builds a std::string from it,
    // which must not be given a null pointer.
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(Settings::defaultPath(),
              std::string(std::getenv("HOME")) + "/.config/brawler/settings.json");
    if (oldXdg)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace brawler::test
