#pragma once
// A test world whose data folder is tests/data/animation, and a small fighter to animate:
//   Fighter / Body
//           / Arm / Fist (rest at 0,1,0) / Hitbox (off)
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/animation/AnimationService.h"
#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/data/AssetStore.h"
#include "support/TestWorld.h"

namespace brawler::test {

// Runs a callback when its object is switched on: stands in for a hitbox's components
// reacting while a clip poses them.
struct OnEnableHook : Component {
    std::function<void()> fn;
    void onEnable() override {
        if (fn) fn();
    }
};

class AnimationFixture : public ::testing::Test {
  protected:
    AnimationFixture() { assets().setRoot(testData("animation")); }

    AssetStore& assets() { return tw.world.service<AssetStore>(); }

    template <class T>
    AssetRef<T> asset(const std::string& name) {
        std::string err;
        AssetRef<T> r;
        r.name = name;
        r.ptr = assets().get<T>(AssetTraits<T>::kKind, name, err);
        EXPECT_TRUE(r.ptr) << err;
        return r;
    }

    SceneObject& makeRig(const std::string& name = "Fighter") {
        SceneObject& root = tw.scene().createObject(name);
        tw.scene().createObject("Body", &root);
        SceneObject& arm = tw.scene().createObject("Arm", &root);
        SceneObject& fist = tw.scene().createObject("Fist", &arm);
        fist.transform().setLocalPosition({0, 1, 0});
        tw.scene().createObject("Hitbox", &fist).setActive(false);
        return root;
    }

    Animator& makeFighter(const std::string& controllerName = "Fighter") {
        Animator& a = makeRig().addComponent<Animator>();
        a.controller = asset<AnimatorController>(controllerName);
        return a;
    }

    static SceneObject& part(SceneObject& root, const char* path) {
        SceneObject* o = root.findChild(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }

    TestWorld tw;
};

}  // namespace brawler::test
