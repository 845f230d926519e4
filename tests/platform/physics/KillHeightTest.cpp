/*
 * Checks the height below which a scene's falling bodies are removed. The tests build a scene from
 * JSON text with an optional physics section, then either put it into the world and let time run,
 * or expect the load to fail with a message.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "support/TestWorld.h"

namespace brawler::test {
namespace {

// Two bodies over nothing (one kinematic, held where it is) and one far below that stays put.
constexpr const char* kObjects = R"("objects":[
    {"name":"Crate","position":[0,0,0],"components":[{"type":"RigidBody"},
        {"type":"BoxCollider"}]},
    {"name":"Lift","position":[3,-8,0],"components":[
        {"type":"RigidBody","fields":{"isKinematic":true}},{"type":"BoxCollider"}]},
    {"name":"Rock","position":[6,-30,0],"components":[{"type":"BoxCollider"}]}])";

// sections is pasted in after the objects, so it must be empty or start with a comma. The world
// takes the scene over after a good load; on failure the new scene is dropped and the current one
// stays.
bool build(TestWorld& tw, const std::string& sections, std::string& err) {
    auto scene = std::make_unique<Scene>(tw.world, "pit");
    const Json doc = Json::parse("{" + std::string(kObjects) + sections + "}");
    if (!SceneLoader::buildFile(*scene, tw.world.service<AssetStore>(), doc, false, "pit.json",
                                err))
        return false;
    tw.world.setScene(std::move(scene));
    return true;
}

TEST(KillHeight, BodiesFallingBelowTheScenesKillHeightAreRemoved) {
    TestWorld tw;
    std::string err;
    ASSERT_TRUE(build(tw, R"(,"physics":{"killHeight":-5})", err)) << err;
    EXPECT_EQ(tw.world.service<PhysicsWorld>().killHeight(), std::optional<float>(-5.0f));
    Ref<SceneObject> crate(tw.scene().find("Crate"));
    // Free fall covers 0.5 * 9.81 * 0.9^2 = 3.97 by now and 7.06 by 1.2 s; -5 is crossed at about
    // 1.01 s.
    tw.until(0.9);  // about -4 by now
    ASSERT_TRUE(crate);
    tw.until(1.2);
    EXPECT_FALSE(crate) << "fell past -5";
    EXPECT_NE(tw.scene().find("Lift"), nullptr);  // moved by code only
    EXPECT_NE(tw.scene().find("Rock"), nullptr);  // level geometry

    // The next scene has none: its bodies fall on.
    ASSERT_TRUE(build(tw, "", err)) << err;
    EXPECT_FALSE(tw.world.service<PhysicsWorld>().killHeight());
    Ref<SceneObject> next(tw.scene().find("Crate"));
    // World time runs on over the change of scene, so the wait is counted from now; 1.5 s of
    // falling is about 11 down.
    tw.until(tw.world.time() + 1.5);
    ASSERT_TRUE(next);
    EXPECT_LT(next->transform().position().y, -5.0f);
}

TEST(KillHeight, BadSectionsFailTheLoadWithAClearMessage) {
    TestWorld tw;
    struct Case {
        const char* section;
        const char* says;
    };
    for (const Case c : {Case{R"({"killHeight":"low"})", "expected a number"},
                         Case{R"({"kilHeight":-5})", "unknown field \"kilHeight\""},
                         Case{R"([-5])", "expected an object"}}) {
        std::string err;
        EXPECT_FALSE(build(tw, std::string(",\"physics\":") + c.section, err));
        EXPECT_NE(err.find("pit.json: $.physics: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace brawler::test
