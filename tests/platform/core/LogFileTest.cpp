/*
 * Runs the log rotation over a scratch folder and compares which text sits in the log and in its
 * numbered copies after each call. The steps share the files on disk, so each one starts from what
 * the step before left behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "support/TempDir.h"

namespace brawler {
namespace {

namespace fs = std::filesystem;

TEST(LogFileTest, ALogOverItsSizeMovesOnAndTheOldestCopyGoes) {
    // The process id keeps two test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("brawler-log-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string log = (dir / "state" / "brawler.log").string();
    ASSERT_TRUE(rotateLogFile(log, 10, 2));  // makes the folder; no file yet
    EXPECT_TRUE(fs::is_directory(dir / "state"));
    struct Step {
        const char* write;  // the log's text before the call
        const char* now;    // then: the log, .1 and .2 ("-": absent)
        const char* one;
        const char* two;
    };
    const Step steps[] = {
        {"short", "short", "-", "-"},
        {"first run, long", "-", "first run, long", "-"},
        {"second run, long", "-", "second run, long", "first run, long"},
        {"third run, long", "-", "third run, long", "second run, long"},
    };
    const auto read = [](const std::string& p) { return fs::exists(p) ? test::fileText(p) : "-"; };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.write);
        // The unnamed stream closes at the end of this statement, so the whole text is on disk
        // before its size is compared with 10.
        std::ofstream(log) << s.write;
        ASSERT_TRUE(rotateLogFile(log, 10, 2));
        EXPECT_EQ(read(log), s.now);
        EXPECT_EQ(read(log + ".1"), s.one);
        EXPECT_EQ(read(log + ".2"), s.two);
        EXPECT_FALSE(fs::exists(log + ".3"));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace brawler
