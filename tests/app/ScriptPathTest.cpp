/*
 * Tests how scripts name scene objects and how they answer ads. The first test builds a small tree
 * with repeated names and compares the pointers findByScriptPath returns over a table of paths;
 * the second parses inline JSON and checks order, text and the refusal message.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ObjectPath.h"
#include "app/Script.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

TEST(ScriptPath, NamesAndPathsFindActiveObjectsAndAnIndexPicksAmongRepeatedNames) {
    TestWorld tw;
    Scene& s = tw.scene();
    SceneObject& canvas = s.createObject("Canvas");
    SceneObject& list = s.createObject("List", &canvas);
    std::vector<SceneObject*> buys;
    for (int i = 0; i < 3; ++i) {
        SceneObject& row = s.createObject("ItemRow", &list);
        buys.push_back(&s.createObject("Buy", &row));
    }
    // The rows stay active and only the first button goes off. An unindexed ItemRow must therefore
    // move on to the second row, while ItemRow[0] finds nothing.
    buys[0]->setActive(false);
    SceneObject& other = s.createObject("Canvas");  // a second root of the same name
    // Late stands under the second root alone, so the plain path passes only if the search goes on
    // past the first Canvas.
    SceneObject& late = s.createObject("Late", &other);
    struct Case {
        const char* path;
        SceneObject* found;
    };
    // Indexes count from 0 among objects of the same name. An index past the end, negative or not
    // a number gives null, as does an empty step, with no fallback to another match.
    const Case cases[] = {
        {"Buy", buys[1]},  // a plain name: the first active one, as before
        {"Canvas/List/ItemRow/Buy", buys[1]},
        {"Canvas/List/ItemRow[0]/Buy", nullptr},  // that one is switched off
        {"Canvas/List/ItemRow[2]/Buy", buys[2]},
        {"Canvas/List/ItemRow[3]/Buy", nullptr},
        {"Canvas/Late", &late},
        {"Canvas[1]/Late", &late},
        {"Canvas[0]/Late", nullptr},
        {"Canvas/List/ItemRow[x]/Buy", nullptr},
        {"Canvas/List/ItemRow[-1]/Buy", nullptr},
        {"Canvas//List", nullptr},
        {"Nowhere/Buy", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(findByScriptPath(s, c.path), c.found) << c.path;
}

TEST(ScriptPath, AnAdActionIsCompleteOrSkip) {
    std::vector<ScriptAction> out;
    std::string err;
    ASSERT_TRUE(
        parseScript(Json::parse(R"([{"at": 1, "ad": "skip"}, {"at": 0.5, "ad": "complete"}])"),
                    "s.json", out, err));
    ASSERT_EQ(out.size(), 2u);
    // The script lists time 1 before 0.5, yet the action at 0.5 comes out first: parsed actions
    // are ordered by time.
    EXPECT_EQ(out[0].kind, ScriptAction::Kind::Ad);
    EXPECT_EQ(out[0].text, "complete");
    EXPECT_EQ(out[1].text, "skip");
    EXPECT_FALSE(parseScript(Json::parse(R"([{"at": 1, "ad": "watch"}])"), "s.json", out, err));
    EXPECT_EQ(err, "s.json: $[0]: \"ad\" is \"complete\" or \"skip\"");
}

}  // namespace
}  // namespace brawler::test
