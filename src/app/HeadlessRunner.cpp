#include "app/HeadlessRunner.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/Script.h"
#include "app/Trace.h"
#include "common/ProfileKeys.h"
#include "platform/core/World.h"
#include "platform/data/AssetStore.h"
#include "platform/data/EventHook.h"
#include "platform/data/SceneDump.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/ProfileService.h"
#include "platform/ui/Clickable.h"

namespace brawler {

namespace {

constexpr double kFrameTime = 1.0 / 60.0;

Json profileDump(ProfileStore& store) {
    Json j = Json::object();
    for (const char* k : profile::kFixedIntKeys) j[k] = store.getInt(k, 0);
    j[profile::kNickname] = store.getString(profile::kNickname);
    for (const auto& [key, value] : store.entries()) {
        if (j.contains(key)) continue;
        if (std::holds_alternative<int>(value)) j[key] = std::get<int>(value);
        else j[key] = std::get<std::string>(value);
    }
    return j;
}

template <class T>
T* findOn(SceneObject* o) {
    if (!o) return nullptr;
    for (const auto& c : o->components())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

// Clicks, typing and calls from the script, at the point of the frame where live input lands.
void perform(World& world, const ScriptAction& a) {
    Scene& scene = world.scene();
    SceneObject* o = scene.find(a.name);
    switch (a.kind) {
        case ScriptAction::Kind::Click:
            if (auto* c = findOn<Clickable>(o)) c->click();
            else world.log().error("script: no active button named \"" + a.name + "\"");
            break;
        case ScriptAction::Kind::Type:
            if (auto* t = findOn<TextEntry>(o)) t->typeText(a.text);
            else world.log().error("script: no active input field named \"" + a.name + "\"");
            break;
        case ScriptAction::Kind::Call: {
            Component* c = o ? findComponentByType(*o, a.component) : nullptr;
            std::string err;
            if (!c) world.log().error("script: no " + a.component + " on an active object named \"" + a.name + "\"");
            else if (!callOperation(*c, a.op, a.arg ? *a.arg : Json(), err)) world.log().error("script: " + err);
            break;
        }
        default: break;
    }
}

}  // namespace

int HeadlessRunner::run() {
    std::string error;
    std::vector<ScriptAction> script;
    if (!options_.scriptPath.empty() && !loadScript(options_.scriptPath, script, error)) {
        std::fprintf(stderr, "brawler: %s\n", error.c_str());
        return 2;
    }
    Trace trace;
    if (!options_.tracePath.empty() && !trace.open(options_.tracePath)) {
        std::fprintf(stderr, "brawler: cannot write the trace file %s\n", options_.tracePath.c_str());
        return 2;
    }

    World world(options_.seed);
    world.setFixedFrameTime(kFrameTime);
    world.log().addSink<ConsoleSink>(options_.quietLog);
    world.log().addSink<CallbackSink>([&](const LogLine& l) {
        trace.write(world, l.level == LogLevel::Error ? "error" : "log", l.text);
    });
    world.traceListeners.push_back([&](const std::string& k, const std::string& v) { trace.write(world, k, v); });
    world.sceneActivated.push_back([&](const std::string& name) { trace.write(world, "scene", name); });

    ProfileStore& store = world.service<ProfileService>().store();
    const std::string profile = options_.profilePath.empty() ? ProfileStore::defaultPath() : options_.profilePath;
    store.open(profile, &world.log());

    AssetStore& assets = world.service<AssetStore>();
    if (!options_.assetsDir.empty()) assets.setRoot(options_.assetsDir);
    SceneLoader loader;
    world.setSceneSource(&loader);

    ScriptedInput scripted(script);
    world.input().addSource(&scripted);
    std::size_t nextAction = 0;
    std::vector<const ScriptAction*> dumpsDue;
    world.afterInput.push_back([&] {
        while (nextAction < script.size() && world.time() + 1e-9 >= script[nextAction].at) {
            const ScriptAction& a = script[nextAction++];
            if (a.kind == ScriptAction::Kind::Dump) dumpsDue.push_back(&a);
            else perform(world, a);
        }
    });
    world.frameEnd.push_back([&] {
        for (const ScriptAction* a : dumpsDue) trace.write(world, "dump", dumpScene(world.scene(), a->dumpFilter));
        dumpsDue.clear();
    });

    if (onWorldReady) onWorldReady(world);
    if (!world.loadSceneNow(options_.scene, &error)) {
        std::fprintf(stderr, "brawler: %s\n", error.c_str());
        return 2;
    }
    for (long f = 0; f < options_.frames && !world.quitRequested(); ++f) world.frame(kFrameTime);

    if (options_.dumpAtEnd) {
        trace.write(world, "dump", dumpScene(world.scene()));
        trace.write(world, "profile", profileDump(store));
    }
    if (onFinished) onFinished(world);
    store.save();
    return 0;
}

}  // namespace brawler
