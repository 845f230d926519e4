// Bad controller and clip files: one message naming the file, the JSON path and what was
// expected; nothing crashes and nothing half-loaded is kept.
#include <gmock/gmock.h>

#include "AnimationFixture.h"
#include "platform/data/SceneLoader.h"

namespace brawler::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using AnimationFilesTest = AnimationFixture;

// One faulty document, the JSON path its error must point to, and a fragment of the expected
// wording. Only a fragment is compared, so the rest of a message can be reworded without touching
// the table.
struct BadDoc {
    const char* json;
    const char* path;
    const char* what;
};

// Hands parsed JSON straight to fromJson, so no file is read; "clips/Bad.json" is just the label
// that the message must begin with.
TEST_F(AnimationFilesTest, BadClipsNameThePathAndWhatWasExpected) {
    // Some rules are about how values fit together. A key at 2 in a clip of length 1 is out of
    // range, and a key at 0.2 after one at 0.5 breaks the time order. An all-zero quaternion has
    // no direction to turn to. An empty track path means the animated object itself, which may not
    // switch itself off. A misspelt field such as "lenght" is an error, so a typing slip cannot
    // pass for a missing optional field.
    const BadDoc cases[] = {
        {R"([])", "$", "expected an object"},
        {R"({"lenght": 1, "tracks": []})", "$.lenght", "unknown field"},
        {R"({"length": 1})", "$", "missing field \"tracks\""},
        {R"({"tracks": 3})", "$.tracks", "expected an array"},
        {R"({"length": -1, "tracks": []})", "$.length", "above 0"},
        {R"({"length": "long", "tracks": []})", "$.length", "expected a number"},
        {R"({"loop": 1, "tracks": []})", "$.loop", "expected a boolean"},
        {R"({"tracks": [{"position": [{"t": 0, "v": [0, 0, 0]}]}]})", "$.tracks[0]",
         "missing field \"path\""},
        {R"({"tracks": [{"path": "A"}]})", "$.tracks[0]", "at least one of"},
        {R"({"tracks": [{"path": "A", "position": []}]})", "$.tracks[0].position",
         "at least one entry"},
        {R"({"tracks": [{"path": "A", "position": [{"t": 0, "v": [1, 2]}]}]})",
         "$.tracks[0].position[0].v", "3 numbers"},
        {R"({"tracks": [{"path": "A", "position": [{"v": [1, 2, 3]}]}]})",
         "$.tracks[0].position[0]", "missing field \"t\""},
        {R"({"length": 1, "tracks": [{"path": "A", "scale": [{"t": 2, "v": [1, 1, 1]}]}]})",
         "$.tracks[0].scale[0].t", "within 0..1"},
        {R"({"tracks": [{"path": "A", "scale": [{"t": 0.5, "v": [1, 1, 1]}, {"t": 0.2, "v": [1, 1, 1]}]}]})",
         "$.tracks[0].scale[1].t", "time order"},
        {R"({"tracks": [{"path": "A", "rotation": [{"t": 0, "v": [0, 0, 0, 1], "euler": [0, 0, 0]}]}]})",
         "$.tracks[0].rotation[0]", "either"},
        {R"({"tracks": [{"path": "A", "rotation": [{"t": 0, "v": [0, 0, 0, 0]}]}]})",
         "$.tracks[0].rotation[0].v", "got zero"},
        {R"({"tracks": [{"path": "A", "active": [{"t": 0, "v": 1}]}]})", "$.tracks[0].active[0].v",
         "expected a boolean"},
        {R"({"tracks": [{"path": "", "active": [{"t": 0, "v": false}]}]})", "$.tracks[0].active",
         "cannot switch itself off"},
        {R"({"tracks": [{"path": "A", "scale": [{"t": 0, "v": [1, 1, 1]}]},
                        {"path": "A", "scale": [{"t": 0, "v": [1, 1, 1]}]}]})",
         "$.tracks[1].path", "a second track"},
    };
    for (const BadDoc& c : cases) {
        SCOPED_TRACE(c.json);
        // Declared inside the loop, so a message left by one case cannot satisfy the next.
        std::string err;
        EXPECT_EQ(AnimationClip::fromJson(Json::parse(c.json), "Bad", "clips/Bad.json", err),
                  nullptr);
        // The colon after the path makes the match exact. Without it, an expected "$.tracks" would
        // also accept an error reported at "$.tracks[0].path".
        EXPECT_THAT(err, StartsWith(std::string("clips/Bad.json: ") + c.path + ": "));
        EXPECT_THAT(err, HasSubstr(c.what));
    }
}

TEST_F(AnimationFilesTest, BadControllersNameThePathAndWhatWasExpected) {
    // Two valid states without clips, shared by the documents that test parameters and
    // transitions, so the fault lies in those parts and no clip is looked up.
    const char* okState = R"("states": [{"name": "Idle"}, {"name": "Run"}])";
    // Each argument is the inside of a JSON array, with entries joined by commas. For example, run
    // + "," + run declares the parameter Run twice, and the error is expected at the second one,
    // index 1.
    auto doc = [&](const std::string& params, const std::string& transitions) {
        return "{\"parameters\": [" + params + "], " + okState + ", \"transitions\": [" +
               transitions + "]}";
    };
    const std::string run = R"({"name": "Run", "kind": "bool"})";
    const std::string hit = R"({"name": "Hit", "kind": "trigger"})";
    // Has no braces, so a case can add more fields before closing the object.
    const std::string toRun = R"("from": "Idle", "to": "Run")";
    // Columns are the document, the path and the wording. A transition needs a condition or an
    // exit time, otherwise it would be taken every frame; cases about other faults therefore carry
    // "exitTime": 1 to get past that rule. The name "any" is reserved: it may stand in "from" to
    // mean every state, but it cannot name a state or be a target. Conditions must match the
    // parameter's kind, so Run works only as a bool and Hit only as a trigger.
    const std::string cases[][3] = {
        {R"({})", "$", "missing field \"states\""},
        {R"({"states": []})", "$.states", "at least one entry"},
        {R"({"states": [{"name": "Idle"}], "default": "Idle"})", "$.default", "unknown field"},
        {R"({"states": [{"name": "Idle"}], "defaultState": "Walk"})", "$.defaultState",
         "unknown state \"Walk\""},
        {R"({"states": [{"name": "Idle"}, {"name": "Idle"}]})", "$.states[1].name",
         "a second state"},
        {R"({"states": [{"name": "any"}]})", "$.states[0].name", "every state"},
        {R"({"states": [{}]})", "$.states[0]", "missing field \"name\""},
        {R"({"states": [{"name": "Idle", "clip": "Bob"}]})", "$.states[0].clip",
         "expected \"clip:NAME\""},
        {R"({"states": [{"name": "Idle", "clip": "clip:Nope"}]})", "$.states[0].clip",
         "missing clip file"},
        {R"({"states": [{"name": "Idle", "speed": "fast"}]})", "$.states[0].speed",
         "expected a number"},
        {doc(R"({"name": "Run", "kind": "float"})", ""), "$.parameters[0].kind",
         "\"bool\" or \"trigger\""},
        {doc(run + "," + run, ""), "$.parameters[1].name", "already a bool"},
        {doc(R"({"name": "Hit", "kind": "trigger", "default": true})", ""),
         "$.parameters[0].default", "starts clear"},
        {doc(R"({"kind": "bool"})", ""), "$.parameters[0]", "missing field \"name\""},
        {doc(run, R"({"from": "Idle", "to": "Jump", "exitTime": 1})"), "$.transitions[0].to",
         "unknown state \"Jump\""},
        {doc(run, R"({"from": "Nowhere", "to": "Run", "exitTime": 1})"), "$.transitions[0].from",
         "unknown state"},
        {doc(run, R"({"from": "Idle", "to": "any", "exitTime": 1})"), "$.transitions[0].to",
         "unknown state \"any\""},
        {doc(run, "{" + toRun + R"(, "conditions": [{"trigger": "Jump"}]})"),
         "$.transitions[0].conditions[0].trigger", "unknown parameter \"Jump\""},
        {doc(run, "{" + toRun + R"(, "conditions": [{"trigger": "Run"}]})"),
         "$.transitions[0].conditions[0].trigger", "is not a trigger"},
        {doc(hit, "{" + toRun + R"(, "conditions": [{"bool": "Hit"}]})"),
         "$.transitions[0].conditions[0].bool", "is a trigger"},
        {doc(run + "," + hit,
             "{" + toRun + R"(, "conditions": [{"bool": "Run", "trigger": "Hit"}]})"),
         "$.transitions[0].conditions[0]", "either"},
        {doc(hit, "{" + toRun + R"(, "conditions": [{"trigger": "Hit", "is": false}]})"),
         "$.transitions[0].conditions[0].is", "no \"is\""},
        {doc(run, "{" + toRun + R"(, "conditions": [{"bool": "Run", "is": "yes"}]})"),
         "$.transitions[0].conditions[0].is", "expected a boolean"},
        {doc(run, "{" + toRun + "}"), "$.transitions[0]", "taken every frame"},
        {doc(run, "{" + toRun + R"(, "conditions": []})"), "$.transitions[0]", "taken every frame"},
        {doc(run, "{" + toRun + R"(, "exitTime": 1, "toSelf": true})"), "$.transitions[0].toSelf",
         "only transitions from \"any\""},
        {doc(run, "{" + toRun + R"(, "hasExitTime": false, "exitTime": 0.5})"),
         "$.transitions[0].exitTime", "\"hasExitTime\": false"},
        {doc(run, "{" + toRun + R"(, "exitTime": -1})"), "$.transitions[0].exitTime", "0 or more"},
        {doc(run, "{" + toRun + R"(, "duration": 0.1, "exitTime": 1})"),
         "$.transitions[0].duration", "unknown field"},
    };
    // Resolves "clip:NAME" through the fixture's asset store. A clip that fails to load puts its
    // reason in err, and the controller's message carries that reason on. "Bob" without the prefix
    // is refused for its form, while "clip:Nope" has the right form but no file.
    const AnimatorController::ClipLookup clips = [this](const std::string& n, std::string& err) {
        return assets().get<AnimationClip>("clip", n, err);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        std::string err;
        EXPECT_EQ(AnimatorController::fromJson(Json::parse(c[0]), "Bad", "controllers/Bad.json",
                                               clips, err),
                  nullptr);
        // Checked for clip faults too: the message has to begin with the controller's label and
        // the state's path, even when the cause lies in the clip.
        EXPECT_THAT(err, StartsWith("controllers/Bad.json: " + c[1] + ": "));
        EXPECT_THAT(err, HasSubstr(c[2]));
    }
}

// Through the asset store the message starts with the file's real path; a clip's fault is
// reported inside the controller's message at the state that names the clip.
TEST_F(AnimationFilesTest, FilesOnDiskReportTheirOwnPath) {
    // Messages from the store begin with the full path under this folder, unlike the short labels
    // passed to fromJson by hand.
    const std::string root = testData("animation");
    struct Case {
        const char* kind;
        const char* name;
        // Every fragment must appear in the one message, in whatever order. BrokenClip needs two:
        // where the controller names the clip, and where the clip itself is wrong.
        std::vector<std::string> parts;
    };
    // The last row asks for a clip by a name that climbs into the controllers folder. It is turned
    // down for the name itself, not reported as a missing file.
    const Case cases[] = {
        {"controller",
         "BadState",
         {root + "/controllers/BadState.json: $.transitions[0].to: unknown state \"Jmup\""}},
        {"controller",
         "BrokenClip",
         {root + "/controllers/BrokenClip.json: $.states[0].clip: ",
          root + "/clips/Broken.json: $.tracks[0].position[0].v: expected an array of 3 numbers"}},
        {"controller",
         "MissingClip",
         {root + "/controllers/MissingClip.json: $.states[0].clip: ", "missing clip file"}},
        {"clip", "NotJson", {root + "/clips/NotJson.json: not valid JSON"}},
        {"controller", "Nowhere", {"missing controller file", "controllers/Nowhere.json"}},
        {"clip", "../controllers/Fighter", {"bad asset name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        // Loads by kind and name as plain strings, so controllers and clips can share one table.
        EXPECT_EQ(assets().asset(c.kind, c.name, err), nullptr);
        for (const std::string& p : c.parts) EXPECT_THAT(err, HasSubstr(p));
    }
    // Asking again gives the same answer, not a half-made asset.
    std::string err;
    // A store that kept the failed controller would return something other than null here, and one
    // that remembered only the failure would lose the message checked next.
    EXPECT_EQ(assets().asset("controller", "BadState", err), nullptr);
    EXPECT_THAT(err, HasSubstr("unknown state \"Jmup\""));
}

// Follows a fault up one more level: the scene's message names the component field, then carries
// the controller's own message with its path. The second scene fails on a field that the file is
// not allowed to set at all.
TEST_F(AnimationFilesTest, SceneWithABadControllerFailsAsAWhole) {
    SceneLoader loader;
    tw.world.setSceneSource(&loader);
    const std::string root = testData("animation");
    struct Case {
        const char* scene;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"BadAnimator",
         {root + "/scenes/BadAnimator.json: $.objects[0].components[0].fields.controller: ",
          "controllers/BadState.json: $.transitions[0].to: unknown state \"Jmup\""}},
        {"StateInFile",
         {root + "/scenes/StateInFile.json: $.objects[0].components[0].fields.state: ",
          "cannot be set in a file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        std::string err;
        // Loads at once and reports failure by its return value, with the reason written through
        // the pointer.
        EXPECT_FALSE(tw.world.loadSceneNow(c.scene, &err));
        for (const std::string& p : c.parts) EXPECT_THAT(err, HasSubstr(p));
        // The scene that was running stays active under its own name.
        EXPECT_EQ(tw.world.activeSceneName(), "test");
        // The bad scene's object must not turn up in the running scene, which would mean that part
        // of the failed load had been kept.
        EXPECT_EQ(tw.scene().find("Fighter"), nullptr);
    }
    tw.frames(3);  // the running scene carries on
}

}  // namespace
}  // namespace brawler::test
