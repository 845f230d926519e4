// Crowd update cost: N agents chasing a moving target on a 40x40 arena with a few obstacles,
// each setting its destination every frame as the fighters do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavigationService.h"

namespace brawler {
namespace {

constexpr double kDt = 1.0 / 60.0;

void addBox(WalkableGeometry& g, Vec3 centre, Vec3 size) {
    const Vec3 h = size * 0.5f;
    const int base = static_cast<int>(g.vertices.size());
    for (int i = 0; i < 8; ++i)
        g.vertices.push_back(centre +
                             Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    const int faces[6][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {0, 4, 6, 2},
                             {1, 3, 7, 5}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : faces)
        for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) g.indices.push_back(base + k);
}

WalkableGeometry arena() {
    WalkableGeometry g;
    addBox(g, {0, -0.5f, 0}, {40, 1, 40});
    addBox(g, {-8, 1.5f, -8}, {6, 3, 1});
    addBox(g, {8, 1.5f, 8}, {6, 3, 1});
    addBox(g, {8, 1.5f, -8}, {1, 3, 6});
    addBox(g, {-8, 1.5f, 8}, {1, 3, 6});
    addBox(g, {0, 1.5f, 0}, {3, 3, 3});
    return g;
}

struct Arena {
    explicit Arena(int agents) {
        world.setFixedFrameTime(kDt);
        world.setScene(std::make_unique<Scene>(world, "bench"));
        const WalkableGeometry g = arena();
        world.service<NavigationService>().buildFromTriangles(g.vertices, g.indices);
        target = &world.scene().createObject("Target");
        // Spread over the arena edge band, away from the obstacles.
        for (int i = 0; i < agents; ++i) {
            SceneObject& o = world.scene().createObject("Enemy");
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(agents);
            const float r = 14.0f + 4.0f * static_cast<float>(i % 5) / 5.0f;
            o.transform().setPosition({r * std::cos(a), 0, r * std::sin(a)});
            chasers.push_back(&o.addComponent<NavAgent>());
        }
    }
    void frame() {
        // The player runs a slow circle; every chaser re-aims at it each frame.
        const double t = world.time();
        target->transform().setPosition({6.0f * static_cast<float>(std::cos(t * 0.3)), 0,
                                         6.0f * static_cast<float>(std::sin(t * 0.3))});
        const Vec3 p = target->transform().position();
        for (NavAgent* a : chasers) a->setDestination(p);
        world.frame(kDt);
    }
    World world;
    SceneObject* target = nullptr;
    std::vector<NavAgent*> chasers;
};

void BM_CrowdChase(benchmark::State& state) {
    Arena arena(static_cast<int>(state.range(0)));
    for (int i = 0; i < 120; ++i) arena.frame();  // paths planned, crowd under way
    for (auto _ : state) arena.frame();
    state.counters["agents"] = static_cast<double>(state.range(0));
    state.counters["us_per_agent"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
}
// The same stretch of the chase for every size (seconds 2 to 7), so sizes compare like for like.
BENCHMARK(BM_CrowdChase)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(300)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brawler
