// The menu's own costs: loading the "menu" scene headless, and the skin shop putting the worn
// skin on every fighter tagged "Player" each frame of an arena (a fresh tag search and mesh walk
// every time, nothing cached).
#include <benchmark/benchmark.h>

#include <memory>

#include "economy/QorinShopManagerSkin.h"
#include "platform/core/World.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/ProfileService.h"

namespace brawler {
namespace {

constexpr double kDt = 1.0 / 60.0;

struct Game {
    Game() {
        world->setFixedFrameTime(kDt);
        world->service<ProfileService>();  // in memory
        world->service<AssetStore>().setRoot(BRAWLER_ASSETS_DIR);
        world->setSceneSource(&loader);
    }
    SceneLoader loader;
    std::unique_ptr<World> world = std::make_unique<World>(1);
};

// A whole load: the data files read, the scene built and woken, and its first frame (the
// squad placed, the shop's rows built), in a fresh world each time.
void BM_MenuLoad(benchmark::State& state) {
    const int squad = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Game g;
        g.world->service<ProfileService>().store().setInt("squadcount", squad);
        std::string err;
        if (!g.world->loadSceneNow("menu", &err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        g.world->frame(kDt);
        benchmark::DoNotOptimize(g.world->scene().objectCount());
    }
}
BENCHMARK(BM_MenuLoad)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);

// Loading it again in a world that has read its files once (coming back from a match).
void BM_MenuReload(benchmark::State& state) {
    Game g;
    std::string err;
    for (auto _ : state) {
        if (!g.world->loadSceneNow("menu", &err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        g.world->frame(kDt);
    }
}
BENCHMARK(BM_MenuReload)->Unit(benchmark::kMillisecond);

// One frame's re-application in "scene1": ten enemies (they carry no skin), the player, and
// `Player`-tagged fighters beyond the player (squad copies) for arg - 1.
void BM_SkinReapply(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    Game g;
    World& w = *g.world;
    w.service<ProfileService>().store().setInt("selectedSkinIndex", 4);
    std::string err;
    if (!w.loadSceneNow("scene1", &err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    for (int i = 1; i < players; ++i) {
        ReadContext ctx = w.service<AssetStore>().readContext();
        SceneObject* squad = ctx.templateByName("Squad" + std::to_string(i % 6), err);
        if (!squad) {
            state.SkipWithError(err.c_str());
            return;
        }
        w.scene().instantiate(*squad, Vec3(static_cast<float>(i), 0.05f, 8.0f), Quat(1, 0, 0, 0));
    }
    for (int f = 0; f < 150; ++f) w.frame(kDt);  // the ten enemies arrive after a second
    QorinShopManagerSkin* shop = w.scene().findComponent<QorinShopManagerSkin>();
    if (!shop) {
        state.SkipWithError("scene1 has no skin shop");
        return;
    }
    const auto tagged = w.scene().findAllWithTag("Player").size();
    const auto enemies = w.scene().findAllWithTag("Musuh").size();
    for (auto _ : state) shop->LoadSkinSetiapSaat();
    state.counters["player_tagged"] = static_cast<double>(tagged);
    state.counters["enemies"] = static_cast<double>(enemies);
}
BENCHMARK(BM_SkinReapply)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brawler
