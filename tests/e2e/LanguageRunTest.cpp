// The language changes what is drawn and nothing else: the same seed and script give the same
// trace (log lines, label texts, the profile) byte for byte in every language, and the LANG
// button's choice is saved in the settings file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;

int runGame(const TempDir& dir, const std::string& args) {
    fs::remove(dir / "p.db");
    const std::string cmd = std::string(BRAWLER_BINARY) + " --headless --profile " +
                            (dir / "p.db").string() + " --settings " +
                            (dir / "settings.json").string() + " " + args + " 2>" +
                            (dir / "err.txt").string() + " >/dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LanguageRun, EveryLanguageGivesTheSameTraceByteForByte) {
    TempDir dir("brawler-language");
    // The menu's buttons and notices (money short, the nickname saved), then the arena.
    std::ofstream(dir / "script.json") << R"([
        {"at": 0.3, "click": "BuySquadButton"}, {"at": 0.5, "type": "NicknameInput", "text": "Rina"},
        {"at": 0.6, "click": "SaveNickButton"}, {"at": 1.0, "dump": true},
        {"at": 1.5, "click": "PlayButton"}, {"at": 4.0, "dump": true}])";
    const std::string common = "--scene menu --seed 5 --seconds 8 --dump-at-end --script " +
                               (dir / "script.json").string();
    std::string first;
    for (const char* language : {"", "en", "id"}) {
        std::ofstream(dir / "settings.json") << R"({"language": ")" << language << R"("})";
        ASSERT_EQ(runGame(dir, common + " --trace " + (dir / "t.jsonl").string()), 0)
            << fileText(dir / "err.txt");
        EXPECT_EQ(fileText(dir / "err.txt"), "") << language;
        const std::string trace = fileText(dir / "t.jsonl");
        ASSERT_NE(trace.find(R"("text":"Uang: 0")"), std::string::npos);
        ASSERT_NE(trace.find("Nickname saved: Rina"), std::string::npos);
        if (first.empty())
            first = trace;
        else
            EXPECT_EQ(trace, first) << "language \"" << language << "\"";
    }
}

TEST(LanguageRun, TheLangButtonSavesTheLanguageInTheSettingsFile) {
    TempDir dir("brawler-language");
    std::ofstream(dir / "settings.json") << R"({"volume": 0.5})";
    std::ofstream(dir / "script.json")
        << R"([{"at": 0.2, "click": "LanguageButton"}, {"at": 0.4, "click": "LanguageButton"}])";
    ASSERT_EQ(runGame(dir, "--scene menu --seconds 1 --script " + (dir / "script.json").string()),
              0)
        << fileText(dir / "err.txt");
    EXPECT_EQ(fileText(dir / "settings.json"), "{\"volume\":0.5,\"language\":\"id\"}\n");
    // A settings file the game cannot read as settings is never overwritten.
    std::ofstream(dir / "settings.json") << R"({"volume": 5})";
    ASSERT_EQ(runGame(dir, "--scene menu --seconds 1 --script " + (dir / "script.json").string()),
              0);
    EXPECT_EQ(fileText(dir / "settings.json"), R"({"volume": 5})");
    EXPECT_NE(fileText(dir / "err.txt").find("the language is not saved"), std::string::npos)
        << fileText(dir / "err.txt");
}

}  // namespace
}  // namespace brawler::test
