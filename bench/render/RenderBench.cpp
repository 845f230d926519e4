// Frame cost of the windowed game in the single-player arena ("scene1": the player and 10
// enemies fighting, with physics, navigation, animation and the interface) at 1280x720 in an
// offscreen window, after 3 s of play, split three ways:
//   simulation       World::frame without drawing
//   draw preparation walking the scene, batching, interface layout (CPU)
//   GPU submission   uploads and GL calls, waiting for the GPU (glFinish) so its work counts
// Goal: preparation <= 1 ms and <= 50 draw calls. Preparation and submission are also measured
// on the render tests' arena filled up to 30 fighters (each with a health label).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/core/World.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "platform/render/RenderService.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace brawler {
namespace {

const char* kTestData = BRAWLER_ASSETS_DIR "/../tests/data/render";

struct Rig {
    Window window;
    Renderer renderer;
    std::unique_ptr<World> world;
    SceneLoader loader;
    bool ok = false;
    std::string error;

    // scene1 from the game's data, or the render tests' arena.
    explicit Rig(int msaa, bool game = true) {
        const std::string root = game ? BRAWLER_ASSETS_DIR : kTestData;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowOptions o;
        o.vsync = false;
        o.msaa = msaa;
        if (!window.open(o, error) || !renderer.init(error)) return;
        renderer.assetsRoot = root;
        renderer.finishEachFrame = true;
        world = std::make_unique<World>(1);
        world->setFixedFrameTime(1.0 / 60.0);
        world->service<AssetStore>().setRoot(root);
        world->setSceneSource(&loader);
        ok = world->loadSceneNow(game ? "scene1" : "arena", &error);
        // Into the fight: enemies spawned and closing in.
        for (int i = 0; ok && i < 180; ++i) world->frame(1.0 / 60.0);
    }
    Vec2 viewport() const { return window.drawableSize(); }
};

void report(benchmark::State& state, const Renderer& r) {
    state.counters["draw_calls"] = r.stats().drawCalls;
    state.counters["instances"] = static_cast<double>(r.stats().instances);
}

void BM_Simulation(benchmark::State& state) {
    Rig rig(0);
    if (!rig.ok) return state.SkipWithError(rig.error.c_str());
    for (auto _ : state) rig.world->frame(1.0 / 60.0);
}
BENCHMARK(BM_Simulation)->Unit(benchmark::kMicrosecond);

// Fills the arena up to n fighters with copies of the fighter template, each with a health
// label like the arena's enemies have.
void crowd(World& world, int n) {
    Scene& scene = world.scene();
    std::string err;
    SceneObject* fighter = world.service<AssetStore>().templateObject("Fighter", err);
    SceneObject* label = scene.find("Musuh 1/InfoDarah");
    int have = static_cast<int>(scene.findAllWithTag("Musuh").size()) + 1;
    for (int i = 0; have < n; ++i, ++have) {
        const Vec3 at{static_cast<float>(i % 7) * 1.6f - 5.0f, 0.0f,
                      -10.0f - static_cast<float>(i / 7) * 1.6f};
        SceneObject& f = scene.instantiate(*fighter, at, identityQuat());
        f.setTag("Musuh");
        if (label) scene.instantiate(*label, &f);
    }
}

// Argument: 0 for scene1, else fighters in the test arena.
void BM_DrawPreparation(benchmark::State& state) {
    Rig rig(0, state.range(0) == 0);
    if (!rig.ok) return state.SkipWithError(rig.error.c_str());
    if (state.range(0) > 0) crowd(*rig.world, static_cast<int>(state.range(0)));
    double t = 0.0;
    for (auto _ : state) {
        rig.renderer.prepare(rig.world->scene(), rig.viewport(), t);
        t += 1.0 / 60.0;
    }
    rig.renderer.submit();
    report(state, rig.renderer);
}
BENCHMARK(BM_DrawPreparation)->Arg(0)->Arg(30)->Unit(benchmark::kMicrosecond);

// Arguments: multisampling (the game asks for 4 samples); 0 for scene1, else fighters in the
// test arena.
void BM_GpuSubmission(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(0)), state.range(1) == 0);
    if (!rig.ok) return state.SkipWithError(rig.error.c_str());
    if (state.range(1) > 0) crowd(*rig.world, static_cast<int>(state.range(1)));
    rig.renderer.prepare(rig.world->scene(), rig.viewport(), 0.5);
    for (auto _ : state) {
        rig.renderer.submit();
        rig.window.swap();
    }
    report(state, rig.renderer);
}
BENCHMARK(BM_GpuSubmission)
    ->Args({0, 0})
    ->Args({4, 0})
    ->Args({0, 30})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole windowed frame as the game runs it (simulation, drawing, swap), with the split.
void BM_WholeFrame(benchmark::State& state) {
    Rig rig(4);
    if (!rig.ok) return state.SkipWithError(rig.error.c_str());
    RenderService& drawing = rig.world->service<RenderService>();
    drawing.attach(&rig.renderer, [&rig] { return rig.viewport(); });
    rig.world->frame(1.0 / 60.0);  // the first frame reads and uploads the textures
    double prepare = 0.0, submit = 0.0;
    for (auto _ : state) {
        rig.world->frame(1.0 / 60.0);
        rig.window.swap();
        prepare += rig.renderer.stats().prepareMs;
        submit += rig.renderer.stats().submitMs;
    }
    state.counters["prepare_ms"] = benchmark::Counter(prepare, benchmark::Counter::kAvgIterations);
    state.counters["submit_ms"] = benchmark::Counter(submit, benchmark::Counter::kAvgIterations);
    report(state, rig.renderer);
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace brawler
