/*
 * Writes scene and template files into a scratch folder, loads them through a real world and
 * inspects the objects that result or the one message that explains a refusal. The fixture joins
 * the parts: the asset store reads from the folder, and the world asks the loader for scenes by
 * name. Probe components record what happens to them in a journal shared by the whole process,
 * which shows whether anything woke and in what order hooks ran. Tests on good files look at
 * fields, references and hooks; those on bad files also check that the running scene is untouched.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/data/AssetStore.h"
#include "platform/data/SceneDump.h"
#include "platform/data/SceneLoader.h"
#include "support/Probe.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

namespace fs = std::filesystem;

class LoaderTest : public ::testing::Test {
  protected:
    // The folder and the scene source must be in place before the first load. The journal is
    // static and outlives a test, so entries from an earlier one are dropped here.
    void SetUp() override {
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "templates");
        tw.world.service<AssetStore>().setRoot(root.string());
        tw.world.setSceneSource(&loader);
        Probe::journal().clear();
    }
    // Writing again to the same name replaces the old text, which lets a table of cases reuse one
    // scene file. The stream closes before the function returns, so a load that follows sees all
    // of it.
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(root / rel) << text;
    }
    bool load(const std::string& scene, std::string& err) {
        return tw.world.loadSceneNow(scene, &err);
    }

    // Members are destroyed in reverse order: the world goes first, then the loader it holds a
    // pointer to, then the folder. Keep the world last.
    TempDir root{"brawler-loader"};
    SceneLoader loader;
    TestWorld tw;
};

// Covers both kinds of reference, "#id" to an object and "template:Name" to a template's original,
// and a copy that overrides one of its template's fields.
TEST_F(LoaderTest, ReadsObjectsFieldsReferencesAndTemplateCopies) {
    // The id "hand" belongs to the template, so each copy's "#hand" has to lead to the copy's own
    // child.
    write("templates/Grunt.json", R"({"name": "Grunt", "tag": "Musuh", "components": [
        {"type": "Probe", "fields": {"label": "grunt", "value": 3, "other": "#hand"}}],
        "children": [{"id": "hand", "name": "Hand", "position": [0, 1, 0]}]})");
    // The player's peer names "#e", which comes later in the list, so references cannot be settled
    // while objects are read one by one.
    write("scenes/arena.json", R"({"objects": [
        {"id": "p", "name": "Player", "tag": "Player", "position": [1, 2, 3],
         "components": [{"type": "Probe", "fields": {"label": "player", "speed": 2.5, "flag": true,
                          "offset": [1, 0, 0], "numbers": [4, 5], "other": "template:Grunt", "peer": "#e"}}]},
        {"id": "e", "name": "Enemy", "template": "Grunt", "position": [5, 0, 0],
         "set": {"Probe": {"value": 9}}},
        {"name": "Off", "active": false, "components": [{"type": "Probe", "enabled": false}]}]})");
    std::string err;
    ASSERT_TRUE(load("arena", err)) << err;
    Scene& s = tw.scene();
    SceneObject* player = s.find("Player");
    ASSERT_NE(player, nullptr);
    Probe* pp = player->getComponent<Probe>();
    EXPECT_EQ(pp->speed, 2.5f);
    EXPECT_TRUE(pp->flag);
    EXPECT_EQ(pp->numbers, (std::vector<int>{4, 5}));
    EXPECT_EQ(player->transform().position(), Vec3(1, 2, 3));
    ASSERT_TRUE(pp->other);
    EXPECT_EQ(pp->other->name(), "Grunt");  // the template's original, not a scene object
    SceneObject* enemy = s.find("Enemy");
    ASSERT_NE(enemy, nullptr);
    // The reference names an object, but the field holds a component, so it ends up at that
    // object's Probe.
    EXPECT_EQ(pp->peer.get(), enemy->getComponent<Probe>());
    EXPECT_EQ(enemy->tag(), "Musuh");
    Probe* ep = enemy->getComponent<Probe>();
    // "set" replaces only the field it names: value goes from the template's 3 to 9, while label
    // keeps "grunt".
    EXPECT_EQ(ep->value, 9);
    EXPECT_EQ(ep->label, "grunt");
    EXPECT_EQ(ep->other.get(), enemy->findChild("Hand"));
    EXPECT_EQ(s.findIncludingInactive("Off")->getComponent<Probe>()->enabled(), false);
    // Both live probes woke; the template's original did not.
    EXPECT_EQ(std::count(Probe::journal().begin(), Probe::journal().end(), "grunt:create"), 1);

    // The dump is narrowed to the player, and a reference comes out as the target's name, "Enemy",
    // not as its id "e" in the file.
    const Json dump = dumpScene(s, "Player");
    ASSERT_EQ(dump["objects"].size(), 1u);
    const Json& fields = dump["objects"][0]["components"][0]["fields"];
    EXPECT_EQ(fields["peer"], "Enemy");
    EXPECT_EQ(fields["speed"], 2.5);
    EXPECT_EQ(fields["numbers"], Json::parse("[4,5]"));
}

TEST_F(LoaderTest, BrokenFilesFailWholeWithOneMessage) {
    // Writing this template does no harm to the other cases; it matters only to the one that asks
    // for "Loop".
    write("templates/Loop.json", R"({"name": "Loop", "children": [{"template": "Loop"}]})");
    struct Case {
        const char* text;
        const char* message;  // after "<file>: "
    };
    // A message starts with the path to the faulty place, with list positions counted from 0: the
    // true in [1, true] is reported at [1]. Only a part of the message is compared, so a case may
    // give just the path and leave the wording open.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "colour": 1}]})", R"($.objects[0]: unknown field "colour")"},
        {R"({"objects": [{"components": [{"type": "Nope"}]}]})",
         R"($.objects[0].components[0].type: unknown component "Nope")"},
        {R"({"objects": [{"components": [{"type": "Probe", "fields": {"speeed": 1}}]}]})",
         R"($.objects[0].components[0].fields.speeed: unknown field "speeed" of Probe)"},
        {R"({"objects": [{"components": [{"type": "Probe", "fields": {"value": "x"}}]}]})",
         R"($.objects[0].components[0].fields.value: expected an integer, got a string)"},
        {R"({"objects": [{"components": [{"type": "Probe", "fields": {"offset": [1, 2]}}]}]})",
         R"($.objects[0].components[0].fields.offset: expected an array of 3 numbers, got an array)"},
        {R"({"objects": [{"components": [{"type": "Probe", "fields": {"other": "#ghost"}}]}]})",
         R"($.objects[0].components[0].fields.other: missing reference #ghost)"},
        {R"({"objects": [{"components": [{"type": "Probe", "fields": {"numbers": [1, true]}}]}]})",
         R"($.objects[0].components[0].fields.numbers: [1]: expected an integer, got a boolean)"},
        {R"({"objects": [{"id": "a", "components": [{"type": "Probe", "fields": {"onPoke":
            [{"target": "#a", "component": "Probe", "call": "Explode"}]}}]}]})",
         R"($.objects[0].components[0].fields.onPoke: [0].call: Probe has no operation "Explode")"},
        {R"({"objects": [{"id": "a", "components": [{"type": "Probe", "fields": {"onPoke":
            [{"target": "#a", "component": "Probe", "call": "Add", "arg": "two"}]}}]}]})",
         R"($.objects[0].components[0].fields.onPoke: [0].arg: expected an integer, got a string)"},
        {R"({"objects": [{"components": [{"type": "Image", "fields": {"portrait": {"size": [1]}}}]}]})",
         R"($.objects[0].components[0].fields.portrait: size: expected an array of 2 numbers)"},
        {R"({"objects": [{"components": [{"type": "Image", "fields": {"portrait": 3}}]}]})",
         R"($.objects[0].components[0].fields.portrait: )"},
        {R"({"objects": [{"components": [{"type": "Canvas", "fields": {"screenMatchMode": 3}}]}]})",
         R"(fields.screenMatchMode: expected a value from 0 to 2, got 3)"},
        {R"({"objects": [{"template": "Missing"}]})", "$.objects[0].template: "},
        {R"({"objects": [{"template": "Loop"}]})", R"(contains itself)"},
        {R"({"objects": [{"template": "../../etc/passwd"}]})", R"(bad template name)"},
        {R"({"objects": [{"name": "A"}], "weather": "rain"})",
         R"($.weather: unknown field "weather")"},
        {R"({"objects": [{"name": "A"}, )", "not valid JSON"},
        {R"([1, 2])", R"($: expected an object with "objects")"},
    };
    for (const Case& c : cases) {
        write("scenes/bad.json", c.text);
        std::string err;
        EXPECT_FALSE(load("bad", err)) << c.text;
        EXPECT_NE(err.find(c.message), std::string::npos) << "got: " << err;
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
        // The world starts with a scene called "test"; a failed load must not have replaced it.
        EXPECT_EQ(tw.world.activeSceneName(), "test");  // the running scene stays
        EXPECT_TRUE(Probe::journal().empty()) << "half a scene woke for: " << c.text;
    }
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Files a fuzzer or a careless tool would write: each is one message, never a crash, and no
// value is silently cut to fit.
TEST_F(LoaderTest, HostileFilesGiveOneMessageAndNoCrash) {
    // Chain0 to Chain19 each hold a child made from the next template, and Chain20 ends the row.
    // That is 21 templates deep with no loop, so the limit on depth has to stop it, not the check
    // for a template that contains itself.
    for (int i = 0; i < 20; ++i)
        write("templates/Chain" + std::to_string(i) + ".json",
              R"({"name": "C", "children": [{"template": "Chain)" + std::to_string(i + 1) +
                  R"("}]})");
    write("templates/Chain20.json", R"({"name": "End"})");
    // Wraps the given fields in a scene of one object with one Probe, so that a case shows only
    // the part that matters.
    const auto probe = [](const std::string& fields) {
        return R"({"objects": [{"components": [{"type": "Probe", "fields": )" + fields + "}]}]}";
    };
    struct Case {
        std::string text;
        const char* message;  // after "<file>: "
    };
    const Case cases[] = {
        {R"({"objects": [)" + repeat(R"({"children": [)", 20000) + "{}" + repeat("]}", 20000) +
             "]}",
         "levels of nested arrays and objects"},
        {probe(R"({"label": )" + repeat("[", 100000) + repeat("]", 100000) + "}"),
         "levels of nested arrays and objects"},
        {probe(R"({"value": 4294967298})"),
         "fields.value: expected an integer from -2147483648 to 2147483647, got 4294967298"},
        {probe(R"({"value": -2147483649})"), "fields.value: expected an integer from"},
        {probe(R"({"budget": 101})"), "fields.budget: expected a value from 0 to 100, got 101"},
        {probe(R"({"budget": -1})"), "fields.budget: expected a value from 0 to 100, got -1"},
        {probe(R"({"numbers": [)" + repeat("1, ", 5000) + "1]}"),
         "fields.numbers: expected at most 4096 elements, got 5001"},
        {probe("{\"speed\":\n 1e400}"), "line 2, column 6: number overflow"},
        {R"({"objects": [{"template": "Chain0"}]})", "levels of templates"},
        {R"({"objects": [{"template": ")" + std::string(5000, 'a') + R"("}]})",
         "bad template name"},
    };
    for (const Case& c : cases) {
        write("scenes/bad.json", c.text);
        std::string err;
        // Some of these texts run to hundreds of thousands of characters, so a failure prints only
        // the start.
        EXPECT_FALSE(load("bad", err)) << c.text.substr(0, 80);
        EXPECT_NE(err.find(c.message), std::string::npos) << "got: " << err.substr(0, 300);
        // The limit also means that the template name of 5000 letters cannot be repeated whole in
        // its message.
        EXPECT_LT(err.size(), 4000u);  // the chain of templates names each level
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
        EXPECT_TRUE(Probe::journal().empty());
    }
    // The values at the edges of the range are fine.
    write("scenes/edge.json", probe(R"({"value": -2147483648, "budget": 100})"));
    std::string err;
    ASSERT_TRUE(load("edge", err)) << err;
    // The object has no name in the file and is found under the default, "Object".
    Probe* p = tw.scene().find("Object")->getComponent<Probe>();
    EXPECT_EQ(p->value, INT_MIN);
    EXPECT_EQ(p->budget, 100);
}

// 5000 letters are more than the 4096 bytes Linux allows a path, so the name has to be refused as
// a name. The bound on the message's length shows that it does not quote the name in full.
TEST_F(LoaderTest, AnAssetNameLongerThanAPathIsABadNameNotACrash) {
    std::string err;
    AssetStore& assets = tw.world.service<AssetStore>();
    for (const char* kind : {"material", "clip", "sound", "controller"}) {
        SCOPED_TRACE(kind);
        // One string serves all kinds; without this a message left by the previous kind could
        // satisfy the check.
        err.clear();
        EXPECT_EQ(assets.asset(kind, std::string(5000, 'm'), err), nullptr);
        EXPECT_NE(err.find("bad asset name"), std::string::npos) << err.substr(0, 200);
        EXPECT_LT(err.size(), 200u);
    }
}

// One poke of A sets off three calls in file order: Add on B, Rename on C, Poke on B. The middle
// one is aimed at the object removed later, so a call after a missing target is covered too.
TEST_F(LoaderTest, EventHooksCallBoundOperationsInOrderAndSkipMissingTargets) {
    write("scenes/hooks.json", R"({"objects": [
        {"id": "a", "name": "A", "components": [{"type": "Probe", "fields": {"label": "a", "onPoke": [
            {"target": "#b", "component": "Probe", "call": "Add", "arg": 5},
            {"target": "#c", "component": "Probe", "call": "Rename", "arg": "renamed"},
            {"target": "#b", "component": "Probe", "call": "Poke"}]}}]},
        {"id": "b", "name": "B", "components": [{"type": "Probe", "fields": {"label": "b", "value": 0}}]},
        {"id": "c", "name": "C", "components": [{"type": "Probe", "fields": {"label": "c"}}]}]})");
    std::string err;
    ASSERT_TRUE(load("hooks", err)) << err;
    Scene& s = tw.scene();
    Probe* a = s.find("A")->getComponent<Probe>();
    Probe* b = s.find("B")->getComponent<Probe>();
    // Loading has already written entries of its own, and the comparison below is with the whole
    // journal.
    Probe::journal().clear();
    a->Poke();
    EXPECT_EQ(b->value, 5);
    EXPECT_EQ(s.find("C")->getComponent<Probe>()->label, "renamed");
    // A's entry comes before B's because a Probe records its poke before it runs its hooks.
    EXPECT_EQ(Probe::journal(), (std::vector<std::string>{"a:poke", "b:poke"}));

    // From here the second hook of A has no target. B stays, so the pointers to the probes of A
    // and B remain usable.
    s.remove(*s.find("C"));
    s.sweep();
    Probe::journal().clear();
    a->Poke();  // the call to C is skipped, the others still run
    // The first hook adds its 5 again, 5 + 5 = 10, and the b:poke entry below proves that the
    // third ran after the skipped one.
    EXPECT_EQ(b->value, 10);
    EXPECT_EQ(Probe::journal(), (std::vector<std::string>{"a:poke", "b:poke"}));
}

}  // namespace
}  // namespace brawler::test
