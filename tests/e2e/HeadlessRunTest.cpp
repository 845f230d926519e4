/*
 * Starts the built game as a child process through the shell and judges it by its exit code, its
 * stderr and the files it leaves behind. The fixture's run() covers plain headless runs; tests
 * that need a window, another environment or a copied executable put their own command line
 * together. Scripts, scenes, traces and the profile live in the fixture's temporary folder, so
 * runs within one test share a profile unless the test removes it. Input files must be on disk
 * before the run that reads them.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;

// exitCode is -1 when the child did not exit normally, so it can't be taken for a code of the
// game's own.
struct Result {
    int exitCode;
    std::string stderrText;
};

class HeadlessRunTest : public ::testing::Test {
  protected:
    // The arguments go to the shell as they are, unquoted: a space inside a path would split it.
    // stdout is thrown away, and the next call overwrites the stderr file, so its text is read
    // back before returning.
    Result run(const std::string& args) {
        const std::string err = (dir / "stderr.txt").string();
        const std::string cmd = std::string(BRAWLER_BINARY) + " --headless --quiet --profile " +
                                (dir / "p.db").string() + " " + args + " 2>" + err + " >/dev/null";
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileText(err)};
    }
    TempDir dir{"brawler-e2e"};
};

TEST_F(HeadlessRunTest, ARunWritesTheSceneLineAndTheSameSeedGivesTheSameTraceByteForByte) {
    // Key, pointer and axis input together with the autopilot and a fixed seed, so that the
    // comparison covers scripted and random play alike.
    std::ofstream(dir / "script.json")
        << R"([{"at": 0.5, "key": "Space"}, {"at": 0.5, "pointer": 0},
        {"at": 0.75, "axis": "Vertical", "value": 1, "for": 0.25}, {"at": 1.0, "dump": true}])";
    const std::string common =
        "--scene scene1 --seed 7 --seconds 20 --autopilot --dump-at-end --script " +
        (dir / "script.json").string();
    ASSERT_EQ(run(common + " --trace " + (dir / "a.jsonl").string()).exitCode, 0);
    fs::remove(dir / "p.db");  // both runs start from a fresh profile
    ASSERT_EQ(run(common + " --trace " + (dir / "b.jsonl").string()).exitCode, 0);
    const std::string a = fileText(dir / "a.jsonl");
    EXPECT_EQ(a, fileText(dir / "b.jsonl"));
    // rfind with position 0 matches only at the very start, so the scene line must be the first
    // one in the trace.
    EXPECT_EQ(a.rfind(R"({"frame":0,"t":0.0,"scene":"scene1"})", 0), 0u) << a.substr(0, 200);
    // Headless time advances in steps of 1/60 s: the dump asked for at 1.0 s lands on frame 60 and
    // the end at 20 s on frame 1200.
    EXPECT_NE(a.find(R"({"frame":60,"t":1.0,"dump":{"scene":"scene1")"), std::string::npos);
    EXPECT_NE(a.find(R"({"frame":1200,"t":20.0,"profile":{)"), std::string::npos);
}

TEST_F(HeadlessRunTest, BadArgumentsAndFilesExitWithTwoAndOneMessage) {
    // A data folder of the test's own, given with --assets, so the broken scenes stay apart from
    // the game's. Its scene1.json has a field that the loader does not know.
    fs::create_directories(dir / "assets/scenes");
    std::ofstream(dir / "assets/scenes/scene1.json")
        << R"({"objects": [{"name": "A", "colour": "red"}]})";
    std::ofstream(dir / "bad-script.json") << R"([{"at": 1, "key": "Nope"}])";
    struct Case {
        std::string args;
        std::string message;
    };
    // The table only names files; the ones not written yet follow below it, ahead of the loop that
    // starts the runs. missing.json is left out on purpose.
    const std::vector<Case> cases = {
        {"--scene scene1 --assets " + (dir / "assets").string() + " --frames 1",
         "scene1.json: $.objects[0]: unknown field \"colour\""},
        {"--scene nowhere --frames 1", "--scene: no scene \"nowhere\""},
        {"--script " + (dir / "bad-script.json").string(),
         "bad-script.json: $[0]: unknown key \"Nope\""},
        {"--frames -3", "--frames"},
        {"--seconds 1 --frames 5", "excludes"},
        {"--trace /nonexistent-dir/t.jsonl", "cannot write the trace file"},
        {"--seed -5", "--seed: expected a whole number from 0 to 18446744073709551615, got -5"},
        {"--seconds nan", "--seconds: expected a number of seconds from 0 to 31536000, got nan"},
        {"--seconds 1e300", "expected a number of seconds from 0 to 31536000, got 1e300"},
        {"--settings " + (dir / "missing.json").string(), "--settings: File does not exist"},
        {"--frames 5 --dump-at-end", "--dump-at-end writes into the trace; give --trace FILE"},
        {"--frames 5 --script " + (dir / "dump-script.json").string(),
         "dump-script.json: its dump actions are written into the trace"},
        {"--script " + (dir / "cue-script.json").string(),
         R"(cue-script.json: $[1]: "cue" is for clicks, typing, calls, ads and dumps)"},
        {"--assets " + (dir / "assets").string() + " --scene keys --frames 1",
         R"(keys.json: $.objects[0]: unknown field "na\nme")"},
        {"--assets " + (dir / "assets").string() + " --scene deep --frames 1",
         "deep.json: not valid JSON (line 1, column 280: expected at most 256 levels"},
    };
    std::ofstream(dir / "dump-script.json") << R"([{"at": 0, "dump": true}])";
    std::ofstream(dir / "cue-script.json")
        << R"([{"cue": 2, "click": "A"}, {"cue": 1, "key": "Space"}])";
    // The doubled backslash puts the JSON escape \n into the file, so the field's name holds a
    // real line break. The message has to show it escaped again, or it would spread over two
    // lines.
    std::ofstream(dir / "assets/scenes/keys.json") << "{\"objects\": [{\"na\\nme\": 1}]}";
    // The text before the brackets is 26 characters long and opens three levels, so bracket n
    // stands in column 26 + n at level 3 + n. Bracket 253 reaches level 256 in column 279; the
    // next one is a level too many, which gives the column 280 expected above.
    std::ofstream(dir / "assets/scenes/deep.json")
        << R"({"objects": [{"children": )" << std::string(300, '[') << std::string(300, ']')
        << "}]}";
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << c.args << "\n"
                                                                   << r.stderrText;
        // One message, on one line (the usage hint may follow).
        EXPECT_LE(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 2) << r.stderrText;
    }
}

TEST_F(HeadlessRunTest, AScreenshotAfterTheEndOfTheRunIsRefusedBeforeAnythingStarts) {
    const Result r = run("--seconds 1 --screenshot " + (dir / "s.png").string() + " --at 5");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.stderrText.find("--screenshot needs the window"), std::string::npos)
        << r.stderrText;
    // Built by hand because run() adds --headless, which is refused for another reason before the
    // times are compared. The refusal is expected ahead of any window, so this needs no skip on a
    // machine without a graphics context.
    const std::string cmd = std::string(BRAWLER_BINARY) + " --seconds 1 --screenshot " +
                            (dir / "s.png").string() + " --at 5 2>" + (dir / "err.txt").string();
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(fileText(dir / "err.txt")
                  .find("--at 5 (for " + (dir / "s.png").string() +
                        ") is after the end of the run at 1 s"),
              std::string::npos)
        << fileText(dir / "err.txt");
    // Both command lines named this file, and neither may have left it there.
    EXPECT_FALSE(fs::exists(dir / "s.png"));
}

// An installed copy (bin/brawler with share/brawler beside it) plays its own data, whatever
// folder it is started from and wherever it was built. (The arm64 preset leaves this one out:
// there BRAWLER_BINARY is the script that starts the game under qemu; scripts/package arm64
// runs the arm64 package's game from / instead.)
TEST_F(HeadlessRunTest, TheGameFindsItsDataNextToTheExecutable) {
    // Lays out a small installation: the executable in bin and, beside that folder, a
    // share/brawler with a single scene that exists nowhere else.
    const fs::path prefix = dir / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/brawler/scenes");
    fs::copy_file(BRAWLER_BINARY, prefix / "bin/brawler");
    std::ofstream(prefix / "share/brawler/scenes/only-here.json")
        << R"({"objects": [{"name": "Here"}]})";
    // Starting from / and clearing BRAWLER_ASSETS leaves neither the current folder nor the
    // environment to point at the data. The scene's name in the trace then shows that it came from
    // the copy's own share folder.
    const std::string cmd = "cd / && env -u BRAWLER_ASSETS " + (prefix / "bin/brawler").string() +
                            " --headless --quiet --scene only-here --frames 2 --profile " +
                            (dir / "p.db").string() + " --trace " + (dir / "t.jsonl").string() +
                            " 2>" + (dir / "err.txt").string();
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0) << fileText(dir / "err.txt");
    EXPECT_NE(fileText(dir / "t.jsonl").find(R"("scene":"only-here")"), std::string::npos);
}

// A player who starts the game from a terminal sees no developer log: it goes to the state
// folder (and to stdout only when asked), and ALSA's own complaints never show.
TEST_F(HeadlessRunTest, TheWindowedGameKeepsTheTerminalQuiet) {
    // The same run without and with --log-stdout. The state folder goes first each time, so the
    // log read below holds the lines of this run alone and can be compared with its stdout.
    for (const bool logStdout : {false, true}) {
        SCOPED_TRACE(logStdout);
        fs::remove_all(dir / "state");
        // Asks for ALSA by name because that library prints its own errors to stderr when a
        // machine has no sound card, and those are what must not show. --quiet is left out: the
        // terminal has to stay quiet without it.
        const std::string cmd =
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa XDG_STATE_HOME=" +
            (dir / "state").string() + " " + BRAWLER_BINARY +
            " --scene scene1 --seconds 0.3 --width 320 --height 180 --msaa 0 --profile " +
            (dir / "p.db").string() + (logStdout ? " --log-stdout" : "") + " >" +
            (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
        const int status = std::system(cmd.c_str());
        const std::string err = fileText(dir / "err.txt"), out = fileText(dir / "out.txt");
        // Returning from the whole test is right here, since both passes need the window.
        if (WEXITSTATUS(status) == 2 && err.find("window") != std::string::npos)
            GTEST_SKIP() << "no GLES context here: " << err;
        ASSERT_EQ(WEXITSTATUS(status), 0) << err;
        EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
        const std::string log = fileText(dir / "state/brawler/brawler.log");
        EXPECT_FALSE(log.empty());
        // One check for both passes: stdout must be empty without the option and must not be with
        // it.
        EXPECT_EQ(out.empty(), !logStdout) << out;
        if (logStdout) {
            // The file has every line; stdout the info lines (warnings and errors: stderr).
            std::string infoLines;
            // Rebuilds the expected stdout from the file by dropping the warning and error lines
            // and keeping the order: "a", "warning: b", "c" leaves "a" and "c". The comparison is
            // exact, so a missing, extra or reordered line fails it.
            std::istringstream in(log);
            for (std::string l; std::getline(in, l);)
                if (!l.starts_with("warning: ") && !l.starts_with("error: ")) infoLines += l + "\n";
            EXPECT_EQ(out, infoLines);
        }
    }
}

}  // namespace
}  // namespace brawler::test
