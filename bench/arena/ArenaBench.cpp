// Frame cost of the single-player arena ("scene1") with 10, 100 and 1,000 enemies chasing and
// fighting the player: the real scene, templates and spawner, run the way the headless runner
// runs it (fixed 1/60 s frames, data-file scene loader, in-memory profile store). The autopilot
// plays the fighter, so enemies get hit, die, drop loot and are replaced; the fighter's health
// is topped up every frame so the run never ends in a defeat.
//
// The time shown is World::frame less the autopilot's sampling (pilot_ms; with_pilot_ms is the
// whole frame). Besides it each run reports where the frame went (clock probes placed between
// the world's services, see PhaseClock), the live enemy count, and the run's peak memory:
// the peak is reset before the world is built (freed heap handed back first), so every size
// reads its own high-water mark even when all sizes run in one process. For a fresh process
// per size run one size at a time: --benchmark_filter='BM_ArenaFrame/1000/'.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "common/Names.h"
#include "enemies/GameManagersAI.h"
#include "fighter/L_P_Controller.h"
#include "platform/core/World.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "platform/prefs/ProfileService.h"

namespace brawler {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDt = 1.0 / 60.0;
// Spawns land at 1 s; the enemies stand and swing from afar while their sensors are wide (to
// 6 s), then chase. Measuring from 8 s catches the crowd closing in and brawling.
constexpr int kWarmupFrames = 8 * 60;
constexpr int kMeasuredFrames = 5 * 60;
constexpr int kHealth = 1'000'000;

// ---- memory ----

long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

// Hands freed heap back and restarts the high-water mark at the current resident size
// (Linux: writing 5 to clear_refs). False where the kernel does not allow it.
bool resetPeak() {
    malloc_trim(0);
    std::ofstream f("/proc/self/clear_refs");
    if (!f) return false;
    f << "5";
    f.flush();
    return static_cast<bool>(f);
}

// ---- where the frame goes ----

// Time stamps taken at fixed places in World::frame by probe services sorted between the real
// ones (physics 0, navigation 100, tweens 200, animation 300, render 900, profile 1000).
enum Mark {
    kBegin,
    kPhysicsStart,
    kPhysicsEnd,
    kAdvanceStart,
    kNavEnd,
    kTweenEnd,
    kAnimEnd,
    kDrawStart,
    kDrawEnd,
    kEnd,
    kMarks
};

struct PhaseClock {
    Clock::time_point at[kMarks];
    void mark(Mark m) { at[m] = Clock::now(); }
    double ms(Mark from, Mark to) const {
        return std::chrono::duration<double, std::milli>(at[to] - at[from]).count();
    }
};

template <int Order>
class Probe final : public Service {
  public:
    Probe(PhaseClock& clock, Mark physics, Mark advance, Mark draw)
        : clock_(clock), physics_(physics), advance_(advance), draw_(draw) {}
    int order() const override { return Order; }
    void physics(double) override {
        if (physics_ != kMarks) clock_.mark(physics_);
    }
    void advance(double) override {
        if (advance_ != kMarks) clock_.mark(advance_);
    }
    void draw() override {
        if (draw_ != kMarks) clock_.mark(draw_);
    }

  private:
    PhaseClock& clock_;
    Mark physics_, advance_, draw_;
};

// The autopilot as the input source, with its own time kept apart: it scans the scene as a
// player's eyes would, which is not part of the game's frame cost.
class TimedPilot final : public InputSource {
  public:
    TimedPilot(World& world, std::uint64_t seed) : pilot_(world, seed) {}
    void sample(double time, Input& input) override {
        const auto t0 = Clock::now();
        pilot_.sample(time, input);
        lastMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    double lastMs = 0.0;
    const Autopilot& pilot() const { return pilot_; }

  private:
    Autopilot pilot_;
};

// ---- the arena ----

struct Arena {
    explicit Arena(int enemies) {
        World& w = *world;
        w.setFixedFrameTime(kDt);
        w.service<ProfileService>();  // in memory: no profile file is opened
        w.service<AssetStore>().setRoot(BRAWLER_ASSETS_DIR);
        w.setSceneSource(&loader);
        pilot = std::make_unique<TimedPilot>(w, 1);
        w.input().addSource(pilot.get());
        w.addService<Probe<-1>>(clock, kPhysicsStart, kAdvanceStart, kDrawStart);
        w.addService<Probe<1>>(clock, kPhysicsEnd, kMarks, kMarks);
        w.addService<Probe<150>>(clock, kMarks, kNavEnd, kMarks);
        w.addService<Probe<250>>(clock, kMarks, kTweenEnd, kMarks);
        w.addService<Probe<350>>(clock, kMarks, kAnimEnd, kMarks);
        w.addService<Probe<2000>>(clock, kMarks, kMarks, kDrawEnd);
        w.frameEnd.push_back([this] { clock.mark(kEnd); });
        std::string error;
        if (!w.loadSceneNow("scene1", &error)) {
            failure = error;
            return;
        }
        // The spawner reads its size when it starts, on the first frame.
        const auto spawners = w.scene().findComponents<GameManagersAI>();
        if (spawners.size() != 1) {
            failure = "scene1 has " + std::to_string(spawners.size()) + " enemy spawners";
            return;
        }
        spawner = spawners.front();
        spawner->SizeSpawn = enemies;
    }

    void frame() {
        if (L_P_Controller* p = L_P_Controller::instance.get()) p->DataPlayerGame.HP = kHealth;
        clock.mark(kBegin);
        world->frame(kDt);
    }

    int enemiesPresent() const { return static_cast<int>(spawner->spawnedEnemies.size()); }

    SceneLoader loader;
    PhaseClock clock;
    std::unique_ptr<TimedPilot> pilot;
    GameManagersAI* spawner = nullptr;  // lives as long as the scene; the scene never changes here
    std::string failure;
    std::unique_ptr<World> world =
        std::make_unique<World>(1);  // last: goes before what it points at
};

struct Totals {
    double physics = 0, update = 0, nav = 0, tween = 0, anim = 0, late = 0, draw = 0, rest = 0,
           pilot = 0;
    void add(const PhaseClock& c, double pilotMs) {
        physics += c.ms(kPhysicsStart, kPhysicsEnd);
        update += c.ms(kPhysicsEnd, kAdvanceStart);  // onUpdate and the routines due
        nav += c.ms(kAdvanceStart, kNavEnd);
        tween += c.ms(kNavEnd, kTweenEnd);
        anim += c.ms(kTweenEnd, kAnimEnd);
        late += c.ms(kAnimEnd, kDrawStart);
        draw += c.ms(kDrawStart, kDrawEnd);
        // Input, onStart of new objects, the sweeps and the end of the frame; less the autopilot.
        rest += c.ms(kBegin, kPhysicsStart) + c.ms(kDrawEnd, kEnd) - pilotMs;
        pilot += pilotMs;
    }
};

// The measured frames only, kept out of line so a profiler can collect just these
// (valgrind --tool=callgrind --toggle-collect='*measuredFrame*').
[[gnu::noinline]] double measuredFrame(Arena& arena) {
    const auto t0 = Clock::now();
    arena.frame();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void BM_ArenaFrame(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const bool peakResettable = resetPeak();
    const long rssBefore = statusKb("VmRSS");
    Arena arena(size);
    if (!arena.failure.empty()) {
        state.SkipWithError(arena.failure.c_str());
        for (auto _ : state) {
        }
        return;
    }
    int most = 0;  // the spawner never holds more than its size; a shortfall means spawns failed
    for (int i = 0; i < kWarmupFrames; ++i) {
        arena.frame();
        most = std::max(most, arena.enemiesPresent());
    }

    Totals t;
    double withPilot = 0.0;
    long present = 0;
    std::vector<double> frames;  // the game's own cost of each measured frame, ms
    frames.reserve(kMeasuredFrames);
    for (auto _ : state) {
        const double ms = measuredFrame(arena);
        // The game's own cost: the stand-in player's look at the scene is reported apart.
        state.SetIterationTime((ms - arena.pilot->lastMs) / 1000.0);
        frames.push_back(ms - arena.pilot->lastMs);
        withPilot += ms;
        t.add(arena.clock, arena.pilot->lastMs);
        present += arena.enemiesPresent();
        most = std::max(most, arena.enemiesPresent());
    }

    const double n = static_cast<double>(state.iterations());
    state.counters["enemies"] = static_cast<double>(present) / n;
    state.counters["enemies_max"] = most;
    state.counters["defeated"] = arena.pilot->pilot().enemiesDefeated();
    state.counters["objects"] = static_cast<double>(arena.world->scene().objectCount());
    state.counters["physics_ms"] = t.physics / n;
    state.counters["update_ms"] = t.update / n;
    state.counters["nav_ms"] = t.nav / n;
    state.counters["tween_ms"] = t.tween / n;
    state.counters["anim_ms"] = t.anim / n;
    state.counters["late_ms"] = t.late / n;
    state.counters["draw_ms"] = t.draw / n;
    state.counters["rest_ms"] = t.rest / n;
    state.counters["pilot_ms"] = t.pilot / n;
    state.counters["with_pilot_ms"] = withPilot / n;
    // The spread of single frames: the median and the 99th percentile by nearest rank.
    std::sort(frames.begin(), frames.end());
    auto rank = [&](double q) {
        if (frames.empty()) return 0.0;
        const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(frames.size())));
        return frames[std::clamp<std::size_t>(i, 1, frames.size()) - 1];
    };
    state.counters["p50_ms"] = rank(0.50);
    state.counters["p99_ms"] = rank(0.99);
    // Flat across sizes when the cost grows linearly with the enemy count.
    state.counters["us_per_enemy"] = (withPilot - t.pilot) / n * 1000.0 / size;
    const long hwm = statusKb("VmHWM");
    state.counters["peak_MB"] = peakResettable ? static_cast<double>(hwm) / 1024.0 : -1.0;
    state.counters["world_MB"] = static_cast<double>(statusKb("VmRSS") - rssBefore) / 1024.0;
    // Heap in use at the end; the peak above comes from the spawn frame, when every enemy
    // lands on one of eight points at once and the piles overlap.
    const struct mallinfo2 heap = mallinfo2();  // large blocks live in their own mappings
    state.counters["heap_MB"] =
        static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    if (most != size)
        state.SetLabel("at most " + std::to_string(most) + " of " + std::to_string(size) +
                       " enemies");
}

// Seconds 8 to 13 of the brawl for every size, so the sizes compare like for like.
BENCHMARK(BM_ArenaFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(kMeasuredFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brawler
