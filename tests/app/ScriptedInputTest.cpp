/*
 * Tests scripted input from its JSON text to what a frame sees. The helper run parses a script,
 * feeds it to a fresh world as an input source and samples the input each frame; the timing tests
 * then compare samples by frame index. The other tests give parseScript and loadScript bad scripts
 * and check the error text. Frame numbers rest on 60 frames a second, so time 0.5 falls on frame
 * 30.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/Script.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

// What the input reported at each frame, for one key, one button and one axis.
struct Sample {
    bool held, down, up, pointerDown;
    float vertical, lookX;
};

std::vector<Sample> run(const char* scriptText, int frames) {
    std::vector<ScriptAction> actions;
    std::string err;
    // EXPECT rather than ASSERT, since the fatal form cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(parseScript(Json::parse(scriptText), "s.json", actions, err)) << err;
    TestWorld tw;
    ScriptedInput source(actions);
    tw.world.input().addSource(&source);
    std::vector<Sample> out;
    // Sampled once the frame's input has been taken in, so out[f] holds what frame f reads. The
    // hook writes to out by reference during tw.frames below.
    tw.world.afterInput.push_back([&] {
        Input& in = tw.world.input();
        out.push_back({in.key(Key::Space), in.keyDown(Key::Space), in.keyUp(Key::Space),
                       in.pointerDown(0), in.axis("Vertical"), in.axis("Look X")});
    });
    tw.frames(frames);
    return out;
}

TEST(ScriptedInputTest, APressIsDownForOneFrameAndUpTheNext) {
    // Frame 60 is the first at t >= 1.0.
    auto s = run(R"([{"at": 1.0, "key": "Space"}, {"at": 0.5, "pointer": 0}])", 64);
    // Without a duration the key is held for one frame, and its release shows on the next. The
    // pointer action is listed second but is due earlier, so it must fire on frame 30 regardless.
    for (int f = 0; f < 64; ++f) {
        EXPECT_EQ(s[f].down, f == 60) << f;
        EXPECT_EQ(s[f].held, f == 60) << f;
        EXPECT_EQ(s[f].up, f == 61) << f;
        EXPECT_EQ(s[f].pointerDown, f == 30) << f;
    }
}

TEST(ScriptedInputTest, HeldKeysAndAxesLastForTheirDuration) {
    auto s = run(R"([{"at": 0.1, "key": "Space", "for": 0.5},
                     {"at": 0.2, "axis": "Vertical", "value": 1.0, "for": 0.25},
                     {"at": 0.2, "axis": "Look X", "value": 3.5}])",
                 60);
    // Times 60, a start of 0.1 is frame 6 and a length of 0.5 is 30 frames; 0.2 is frame 12 and
    // 0.25 is 15 frames. The look axis has no duration and lasts one frame. Both axis values are
    // exact in a float, so comparing with == works.
    int heldFrames = 0, downs = 0, axisFrames = 0, lookFrames = 0;
    for (const Sample& x : s) {
        heldFrames += x.held;
        downs += x.down;
        axisFrames += x.vertical == 1.0f;
        lookFrames += x.lookX == 3.5f;
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(heldFrames, 30);  // frames 6..35
    EXPECT_EQ(axisFrames, 15);  // frames 12..26
    EXPECT_EQ(lookFrames, 1);
}

TEST(ScriptedInputTest, BadScriptsAreRefusedWithTheActionNamed) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each message is a fragment looked for in the error. The third script has two bad actions and
    // the first is the one named. 4294967298 is 2^32 + 2, which would turn into 2 if cut to 32
    // bits, so the range has to be checked before narrowing.
    const Case cases[] = {
        {R"([{"key": "Space"}])", R"(s.json: $[0]: "at" must be a number)"},
        {R"([{"at": 1, "key": "Banana"}])", R"(s.json: $[0]: unknown key "Banana")"},
        {R"([{"at": 1}, {"at": 1, "pointer": 7}])", R"(s.json: $[0]: no action)"},
        {R"([{"at": 1, "pointer": 7}])", R"(s.json: $[0]: "pointer" must be a button number)"},
        {R"([{"at": 1, "axis": "Vertical"}])", R"(needs a numeric "value")"},
        {R"([{"at": 1, "click": "B", "extra": 1}])", R"(unknown field "extra")"},
        {R"({"at": 1})", R"(expected an array of actions)"},
        {R"([{"at": 1, "call": "P", "component": "Probe", "op": "Add", "arg": 4294967298}])",
         R"(s.json: $[0]: "arg": expected an integer from -2147483648 to 2147483647)"},
        {R"([{"at": 1, "call": "P", "component": "Probe", "op": "Add", "arg": "x"}])",
         R"(s.json: $[0]: "arg": expected an integer, got a string)"},
        {R"([{"at": 1, "click": "B", "ex\ntra": 1}])", R"(unknown field "ex\ntra")"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptAction> actions;
        std::string err;
        EXPECT_FALSE(parseScript(Json::parse(c.text), "s.json", actions, err)) << c.text;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // The last script's field name contains a line break once parsed; the message must show it
        // escaped, so an error stays on one line.
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
    }
}

TEST(ScriptedInputTest, ScriptFilesNestedTooDeepAreRefusedWithThePlace) {
    const std::string path = testing::TempDir() + "deep-script.json";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // loadScript opens it. Nesting this deep could exhaust the stack of a recursive parser that
    // had no limit.
    std::ofstream(path) << R"([{"at": 1, "call": "P", "component": "Probe", "op": "Poke", "arg": )"
                        << std::string(200000, '[') << std::string(200000, ']') << "}]";
    std::vector<ScriptAction> actions;
    std::string err;
    EXPECT_FALSE(loadScript(path, actions, err));
    // The text before the brackets is 67 characters long and already opens two levels, the array
    // and the action. Another 254 brackets reach level 256 at column 321, so the one at column 322
    // is the first too many.
    EXPECT_NE(err.find(path + ": not valid JSON (line 1, column 322: expected at most 256 levels"),
              std::string::npos)
        << err.substr(0, 300);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace brawler::test
