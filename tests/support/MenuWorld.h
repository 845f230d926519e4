#pragma once
// A test world for the menu's and the arenas' components: scenes built by code under a name
// ("menu", "scene1", ...), with loads by name working, and small builders for labels, buttons,
// panels, materials and figures with skinned parts.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ads/AdsService.h"
#include "platform/prefs/ProfileService.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextLabel.h"
#include "support/TestWorld.h"

namespace brawler::test {

class MenuWorld : public SceneSource {
  public:
    using Builder = std::function<void(Scene&)>;

    MenuWorld() { tw.world.setSceneSource(this); }
    ~MenuWorld() override { tw.world.setSceneSource(nullptr); }

    // What a scene of that name holds when it loads; an unknown name loads empty.
    std::map<std::string, Builder> builders;

    std::unique_ptr<Scene> build(World& world, const std::string& name, std::string&) override {
        auto s = std::make_unique<Scene>(world, name);
        if (auto it = builders.find(name); it != builders.end()) it->second(*s);
        return s;
    }
    void load(const std::string& name) { ASSERT_TRUE(tw.world.loadSceneNow(name)); }

    ProfileStore& store() { return tw.world.service<ProfileService>().store(); }
    AdsService& ads() { return tw.world.service<AdsService>(); }
    Scene& scene() { return tw.scene(); }
    void frames(int n) { tw.frames(n); }

    TestWorld tw;
};

inline SceneObject& object(Scene& s, const std::string& name, SceneObject* parent = nullptr) {
    return s.createObject(name, parent);
}

template <class T>
T& with(Scene& s, const std::string& name, SceneObject* parent = nullptr) {
    return object(s, name, parent).addComponent<T>();
}

inline AssetRef<Material> material(const std::string& name, Vec4 color = Vec4(1.0f)) {
    auto m = std::make_shared<Material>();
    m->color = color;
    return {name, m};
}

// A figure tagged "Player": a skinned body (one part of it switched off) and an unskinned head.
inline SceneObject& figure(Scene& s, const std::string& name, Vec3 at = Vec3(0.0f)) {
    SceneObject& root = object(s, name);
    root.setTag("Player");
    root.transform().setPosition(at);
    with<MeshRenderer>(s, "Chest", &root).skinned = true;
    SceneObject& arm = object(s, "Arm", &root);
    arm.addComponent<MeshRenderer>().skinned = true;
    arm.setActive(false);
    with<MeshRenderer>(s, "Head", &root);
    return root;
}

inline const Material* worn(SceneObject& figure, const std::string& part) {
    SceneObject* p = figure.findChild(part);
    MeshRenderer* m = p ? p->getComponent<MeshRenderer>() : nullptr;
    return m ? m->material.get() : nullptr;
}

}  // namespace brawler::test
