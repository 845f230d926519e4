// Per-frame costs of the runtime itself: component calls, routine resumes, template copies.
#include <benchmark/benchmark.h>

#include "platform/core/Register.h"
#include "platform/core/World.h"

namespace brawler {
namespace {

struct Ticker : Component {
    int ticks = 0;
    float speed = 1.0f;
    void onUpdate() override { ++ticks; }
};

struct Sleeper : Component {
    Routine nap() {
        for (;;) co_await nextFrame();
    }
};

}  // namespace
}  // namespace brawler

using brawler::Ticker;
BRAWLER_COMPONENT(Ticker) {
    t.field("ticks", &Ticker::ticks);
    t.field("speed", &Ticker::speed);
}

namespace brawler {
namespace {

constexpr double kDt = 1.0 / 60.0;

std::unique_ptr<World> makeWorld() {
    auto w = std::make_unique<World>(1);
    w->setFixedFrameTime(kDt);
    w->setScene(std::make_unique<Scene>(*w, "bench"));
    return w;
}

// One frame of 10,000 components with an update call each; the figure is per component.
void BM_FramePerComponent(benchmark::State& state) {
    auto w = makeWorld();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n / 10; ++i) {
        SceneObject& o = w->scene().createObject("o" + std::to_string(i));
        for (int c = 0; c < 10; ++c) o.addComponent<Ticker>();
    }
    w->frame(kDt);
    for (auto _ : state) w->frame(kDt);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FramePerComponent)->Arg(10000);

// Resuming 10,000 routines that each wait one frame; the figure is per routine.
void BM_ResumeRoutines(benchmark::State& state) {
    auto w = makeWorld();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n / 100; ++i) {
        SceneObject& o = w->scene().createObject("s" + std::to_string(i));
        Sleeper& s = o.addComponent<Sleeper>();
        for (int r = 0; r < 100; ++r) s.start(s.nap());
    }
    for (auto _ : state)
        w->scheduler().resumeDue(w->time(), w->frameCount() + 1 + state.iterations());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ResumeRoutines)->Arg(10000);

// Copying a 20-object template (two components each) into a live scene and removing it.
void BM_CopyAndRemoveTemplate(benchmark::State& state) {
    auto w = makeWorld();
    Scene holder(*w, "templates");
    SceneObject& root = holder.createDormant("Fighter");
    root.addComponent<Ticker>();
    SceneObject* parent = &root;
    for (int i = 1; i < 20; ++i) {
        SceneObject& part =
            holder.createDormant("part" + std::to_string(i), i % 4 == 0 ? &root : parent);
        part.addComponent<Ticker>();
        part.addComponent<Ticker>();
        parent = &part;
    }
    for (auto _ : state) {
        SceneObject& copy = w->scene().instantiate(root, Vec3(1, 0, 1), identityQuat());
        w->scene().remove(copy);
        w->scene().sweep();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyAndRemoveTemplate);

// Finding the first object with a tag among 1,000 enemies (every enemy does this each frame).
void BM_FindWithTag(benchmark::State& state) {
    auto w = makeWorld();
    for (int i = 0; i < 1000; ++i) w->scene().createObject("e" + std::to_string(i)).setTag("Musuh");
    w->scene().createObject("Player").setTag("Player");
    for (auto _ : state) benchmark::DoNotOptimize(w->scene().findWithTag("Player"));
}
BENCHMARK(BM_FindWithTag);

}  // namespace
}  // namespace brawler
