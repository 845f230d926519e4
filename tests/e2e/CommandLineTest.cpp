// What brawler and brawler-roomd say on the terminal and the codes they exit with, run as the
// real programs: one table of command lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;

// A final newline adds no empty entry: "a\nb\n" gives two lines, and empty text gives none, so a
// loop over a silent stderr checks nothing.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// One row of the table. Rows are filled by position, so a new field belongs at the end with a
// default, or the existing rows shift. Each string in a Has list must occur somewhere in that
// stream, and no string in a Lacks list may.
struct Case {
    std::string name;
    std::string command;  // "brawler ..." or "brawler-roomd ..."; DIR is the case's folder
    int exitCode;
    std::vector<std::string> errHas = {};
    std::vector<std::string> errLacks = {};
    std::vector<std::string> outHas = {};
    std::vector<std::string> outLacks = {};
    std::string mustNotExist = {};  // under DIR
    bool needsWindow = false;       // skipped where no GLES context can be made
};

// Replaces every occurrence, left to right. The search goes on after the inserted text, which
// matters when that text contains the searched one: putting "/x/brawler " for "brawler " would
// otherwise find itself again and never end. An empty search text is not allowed for the same
// reason.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// Every line of a help page fits 80 columns, and an option's text starts in the same column
// whatever the option, two spaces or more after it (or on the next line).
void expectTidyHelp(const std::string& page) {
    // 0 stands for "not known yet". No text can really start there, since an option line begins
    // with two spaces and a dash; the first option with text on its own line sets the column for
    // the rest.
    std::size_t column = 0;
    for (const std::string& l : lines(page)) {
        EXPECT_LE(l.size(), 80u) << l;
        if (l.rfind("  -", 0) != 0) continue;
        // Starting at 2 steps over the indentation, so the first double space found is the one
        // that ends the option and its value. In "  --port N    The port" the gap is at 10 and the
        // text at 14; the single space before N does not count.
        const std::size_t gap = l.find("  ", 2);
        if (gap == std::string::npos) continue;  // the text follows on the next line
        const std::size_t text = l.find_first_not_of(' ', gap);
        if (column == 0) column = text;
        EXPECT_EQ(text, column) << l;
    }
}

// The folder belongs to the test and not to a row: the rows below share it, along with the scripts
// and the profile in it.
class CommandLineTest : public ::testing::Test {
  protected:
    TempDir dir{"brawler-cli"};
};

TEST_F(CommandLineTest, MessagesAndExitCodes) {
    // DIR and the program's name are placeholders that the loop fills in. The space after
    // "brawler" is part of the name being looked for.
    const std::string head = "brawler --headless --profile DIR/p.db ";
    // Ends in a folder so that a row only adds its script's name. 30 frames are half a second of
    // game time, well past the actions at 0.1 s.
    const std::string missingScript = head + "--scene menu --frames 30 --script DIR/";
    // Each stream is a temporary that closes at the end of its statement, so the scripts are
    // complete on disk before a program reads them.
    std::ofstream(dir / "click.json") << R"([{"at": 0.1, "click": "NoSuchButton"}])";
    std::ofstream(dir / "type.json") << R"([{"at": 0.1, "type": "NoSuchInput", "text": "Rina"}])";
    std::ofstream(dir / "call.json")
        << R"([{"at": 0.1, "call": "NoSuchCanvas", "component": "Qorin_CanvasNotif", "op": "PopupCostum", "arg": 3}])";
    std::ofstream(dir / "ad.json") << R"([{"at": 0.1, "ad": "complete"}])";
    std::ofstream(dir / "fine.json") << R"([{"at": 0.1, "click": "HelpButton"}])";
    // Rows run in this order on one profile, so what an earlier run saved is there for a later
    // one. Expected texts that end in a newline also pin the end of the message, not just its
    // wording.
    const std::vector<Case> cases = {
        {"an unknown scene names the scenes there are",
         head + "--scene nosuch --frames 1",
         2,
         {"brawler: --scene: no scene \"nosuch\" in ",
          "; the scenes are menu, scene1, Tavro-Launcher, mabar, utilities\n"},
         {".json"}},
        {"a scene name with a slash is refused",
         head + "--scene ../scenes/menu --frames 1",
         2,
         {"brawler: --scene: expected the name of a scene, not a path: ../scenes/menu\n"}},
        {"the online arena without a room opens the launcher and says why",
         head + "--scene mabar --frames 2 --trace DIR/t.jsonl",
         0,
         {"brawler: warning: the online arena \"mabar\" needs a room; opening the launcher "
          "\"Tavro-Launcher\" (its Play joins one)\n"}},
        {"a click on a button that is not there fails the run",
         missingScript + "click.json",
         1,
         {"brawler: error: script: no active button named \"NoSuchButton\"\n",
          "brawler: 1 of the script's actions could not be carried out (at 0.1 s: no active "
          "button named \"NoSuchButton\")\n"}},
        {"typing into a field that is not there fails the run",
         missingScript + "type.json",
         1,
         {"no active input field named \"NoSuchInput\"", "could not be carried out"}},
        {"a call on an object that is not there fails the run",
         missingScript + "call.json",
         1,
         {"no Qorin_CanvasNotif on an active object named \"NoSuchCanvas\"",
          "could not be carried out"}},
        {"ending an ad when none shows fails the run",
         missingScript + "ad.json",
         1,
         {"brawler: error: script: no ad is showing\n", "could not be carried out"}},
        {"a script whose actions all happen passes", missingScript + "fine.json", 0, {}, {"error"}},
        {"an unwritable trace says why",
         head + "--frames 1 --trace DIR/no/t.jsonl",
         2,
         {"brawler: cannot write the trace file DIR/no/t.jsonl: No such file or directory\n"}},
        {"a profile in a folder that is not there is refused, and no folder is made",
         "brawler --headless --frames 1 --profile DIR/no/deeper/p.db",
         2,
         {"brawler: --profile: the folder DIR/no/deeper does not exist\n"},
         {},
         {},
         {},
         "no"},
        {"the game's own log lines stay off the terminal",
         head + "--scene scene1 --seconds 4 --autopilot",
         0,
         {},
         {"Gak Bisa Nyerang", "Trigger"},
         {"autopilot: 4 s played"},
         {"Gak Bisa Nyerang", "Trigger"}},
        {"--quiet is still taken and keeps it so",
         head + "--scene scene1 --seconds 4 --autopilot --quiet",
         0,
         {},
         {"Gak Bisa Nyerang"},
         {"autopilot: 4 s played"},
         {"Gak Bisa Nyerang"}},
        {"--verbose prints them",
         head + "--scene scene1 --seconds 4 --autopilot --verbose",
         0,
         {},
         {"Gak Bisa Nyerang"},
         {"Gak Bisa Nyerang\n", "autopilot: 4 s played"}},
        {"an unknown option", "brawler --bogus", 2, {"brawler: ", "--bogus"}},
        {"the help page lists --verbose", "brawler --help", 0, {}, {}, {"--verbose", "--server"}},
        {"no display: one line of ours, none of the display servers' noise",
         "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER "
         "SDL_AUDIODRIVER=dummy XDG_STATE_HOME=DIR/state brawler --scene menu --frames 2 --width "
         "320 --height 180 --msaa 0 --profile DIR/p.db",
         0,
         {"brawler: no display found"},
         {"XDG_RUNTIME_DIR"},
         {},
         {},
         "",
         true},
        {"the room server's port out of range",
         "brawler-roomd --port 70000",
         2,
         {"brawler-roomd: --port: expected 0 to 65535, got 70000\n"}},
        {"the room server's durations as people write them",
         "brawler-roomd --idle-timeout 0.1",
         2,
         {"brawler-roomd: --idle-timeout: expected 0.5 s to 600 s, got 0.1\n"}},
        {"a duration that is not a number",
         "brawler-roomd --rejoin-window soon",
         2,
         {"brawler-roomd: --rejoin-window: expected 0 s to 3600 s, got soon\n"}},
        {"the room server's unknown option", "brawler-roomd --bogus", 2, {"brawler-roomd: "}},
        {"the room server's help page",
         "brawler-roomd --help",
         0,
         {},
         {},
         {"--idle-timeout SECONDS", "default 5 s", "default 30 s"},
         {".000000"}},
    };
    // Runs each row through the shell with its two streams in separate files, then checks the
    // code, the texts and the leftovers. The checks are EXPECTs, so one bad row does not hide the
    // ones after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / "out.txt", err = dir / "err.txt";
        std::string cmd = replaced(c.command, "DIR", dir.path().string());
        // The trailing space keeps the two names apart: "brawler " does not match inside
        // "brawler-roomd --port", and a bare "brawler" in a folder's name is left alone.
        cmd = replaced(cmd, "brawler-roomd ", std::string(BRAWLER_ROOMD) + " ");
        cmd = replaced(cmd, "brawler ", std::string(BRAWLER_BINARY) + " ");
        const int status = std::system((cmd + " >" + out.string() + " 2>" + err.string()).c_str());
        const std::string o = fileText(out), e = fileText(err);
        // Only an exit code of 2 with a message about the window counts as a missing graphics
        // context; any other failure of such a row is still checked. GTEST_SKIP would leave the
        // whole test and drop the rows that follow, hence the print and continue.
        if (c.needsWindow && WEXITSTATUS(status) == 2 && e.find("window") != std::string::npos) {
            std::printf("skipped (no GLES context here): %s", e.c_str());
            continue;
        }
        // system() gives a wait status, not an exit code. A program that did not exit normally
        // becomes -1, which no row expects.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode) << cmd << "\n" << e;
        // Messages that name a path are written with DIR in the table, so the real folder is put
        // in before the search, as it was for the command. The other three lists are searched as
        // they stand.
        for (const std::string& s : c.errHas)
            EXPECT_NE(e.find(replaced(s, "DIR", dir.path().string())), std::string::npos)
                << s << "\n---\n"
                << e;
        for (const std::string& s : c.errLacks) EXPECT_EQ(e.find(s), std::string::npos) << e;
        for (const std::string& s : c.outHas)
            EXPECT_NE(o.find(s), std::string::npos) << s << "\n---\n" << o.substr(0, 2000);
        for (const std::string& s : c.outLacks)
            EXPECT_EQ(o.find(s), std::string::npos) << s << "\n---\n" << o.substr(0, 2000);
        // Has to come before the clean-up at the end of the loop, which would remove the very
        // folder this looks for.
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(fs::exists(dir / c.mustNotExist));
        }
        // Every message says whose it is (the hint after a refused argument aside).
        const std::string program =
            c.command.find("brawler-roomd") != std::string::npos ? "brawler-roomd: " : "brawler: ";
        // Checks whole lines, so a stray message from a library fails a row even when its errLacks
        // list is empty.
        for (const std::string& l : lines(e)) {
            if (l != "Run with --help for more information.") {
                EXPECT_EQ(l.rfind(program, 0), 0u) << l;
            }
        }
        if (c.command.ends_with("--help")) expectTidyHelp(o);
        // If a row did create the folder, the next one still starts without it; a leftover from
        // the unwritable trace would otherwise fail the row about the profile's folder.
        fs::remove_all(dir / "no");
    }
}

}  // namespace
}  // namespace brawler::test
