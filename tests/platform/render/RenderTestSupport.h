/*
 * Points a test world at the render data and loads one scene while being constructed, leaving the
 * outcome in loaded and error for the test to check.
 */
#pragma once
// Shared by the render tests: a world that loads scenes from tests/data/render.
#include <memory>
#include <string>

#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "support/TestWorld.h"

namespace brawler::test {

inline std::string renderData() {
    return testData("render");
}

struct SceneWorld {
    TestWorld tw;
    SceneLoader loader;
    explicit SceneWorld(const std::string& scene) {
        tw.world.service<AssetStore>().setRoot(renderData());
        tw.world.setSceneSource(&loader);
        std::string err;
        // The default initialisers of loaded and error run before this body, so the values set
        // here last.
        loaded = tw.world.loadSceneNow(scene, &err);
        error = err;
    }
    World& world() { return tw.world; }
    Scene& scene() { return tw.world.scene(); }
    bool loaded = false;
    std::string error;
};

}  // namespace brawler::test
