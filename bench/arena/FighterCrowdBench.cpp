// The engine side of a brawl without the game's rules: N copies of the enemy figure (navigation
// agent, rigid body with its capsules and hitboxes, animator with the fighter controller)
// chasing the fighter across "scene1", running, and throwing a punch or a kick every three
// seconds (staggered). No AI, sensors, labels or loot: this is what the platform costs per
// fighter, the budget the game's own components sit on.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "enemies/GameManagersAI.h"
#include "fighter/L_P_Controller.h"
#include "platform/animation/Animator.h"
#include "platform/core/World.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "platform/navigation/NavAgent.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/ProfileService.h"

namespace brawler {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDt = 1.0 / 60.0;

struct Fighter {
    Ref<NavAgent> agent;
    Ref<Animator> animator;
    double nextSwing = 0.0;
};

struct Crowd {
    explicit Crowd(int n) {
        World& w = *world;
        w.setFixedFrameTime(kDt);
        w.service<ProfileService>();
        AssetStore& assets = w.service<AssetStore>();
        assets.setRoot(BRAWLER_ASSETS_DIR);
        w.setSceneSource(&loader);
        if (!w.loadSceneNow("scene1", &failure)) return;
        for (GameManagersAI* g : w.scene().findComponents<GameManagersAI>())
            g->SizeSpawn = 0;  // ours only
        target = w.scene().findWithTag("Player");
        SceneObject* tpl = assets.templateObject("Grunt", failure);
        if (!tpl || !target) {
            if (failure.empty()) failure = "scene1 has no player";
            return;
        }
        Scene& s = w.scene();
        for (int i = 0; i < n; ++i) {
            SceneObject& o = s.instantiateDormant(*tpl, nullptr);
            // On a ring round the arena's middle, a few rows deep.
            const float a = static_cast<float>(i) * 2.399963f;  // golden angle
            const float r = 6.0f + static_cast<float>(i % 7);
            o.transform().setPosition({r * std::cos(a), 0.05f, r * std::sin(a)});
            for (const auto& c : o.components()) {
                Component* k = c.get();
                const bool engine = dynamic_cast<NavAgent*>(k) || dynamic_cast<Animator*>(k) ||
                                    dynamic_cast<RigidBody*>(k) ||
                                    dynamic_cast<CapsuleCollider*>(k);
                if (!engine) k->setEnabled(false);
            }
            if (SceneObject* label = o.findChild("Label")) label->setActive(false);
            s.wake(o);
            fighters.push_back(
                {o.getComponent<NavAgent>(), o.getComponent<Animator>(), 1.0 + (i % 180) / 60.0});
        }
    }

    void frame() {
        // The fighters' blows land on the player: topped up, it is never felled (a felled
        // player's rematch reloads the scene, and the crowd with it).
        if (L_P_Controller* p = L_P_Controller::instance.get()) p->DataPlayerGame.HP = 1'000'000;
        const double now = world->time();
        const Vec3 goal = target->transform().position();
        for (Fighter& f : fighters) {
            NavAgent* agent = f.agent.get();
            Animator* anim = f.animator.get();
            if (!agent || !anim) continue;
            // As the enemies do: run at the fighter, stand and swing once in reach.
            const bool inReach = glm::distance(agent->transform().position(), goal) < 1.5f;
            anim->setBool("Run", !inReach);
            anim->setBool("Idle", inReach);
            if (!inReach) {
                agent->resume();
                agent->setDestination(goal);
            } else {
                agent->pause();
                if (now >= f.nextSwing) {
                    anim->setTrigger((static_cast<int>(f.nextSwing) & 1) ? "KickTrigger"
                                                                         : "PunchTrigger");
                    f.nextSwing = now + 3.0;
                }
            }
        }
        world->frame(kDt);
    }

    SceneLoader loader;
    std::vector<Fighter> fighters;
    SceneObject* target = nullptr;
    std::string failure;
    std::unique_ptr<World> world = std::make_unique<World>(1);  // last: goes first
};

void BM_FighterCrowd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Crowd crowd(n);
    if (!crowd.failure.empty()) {
        state.SkipWithError(crowd.failure.c_str());
        for (auto _ : state) {
        }
        return;
    }
    for (int i = 0; i < 4 * 60; ++i) crowd.frame();  // gathered round the fighter by now
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        crowd.frame();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    int alive = 0, moving = 0;
    for (const Fighter& f : crowd.fighters)
        if (NavAgent* a = f.agent.get()) {
            ++alive;
            moving += a->isOnNavMesh() ? 1 : 0;
        }
    state.counters["fighters"] = alive;
    state.counters["on_mesh"] = moving;
    state.counters["objects"] = static_cast<double>(crowd.world->scene().objectCount());
    // Flat across sizes when the cost grows linearly.
    state.counters["us_per_fighter"] = total / static_cast<double>(state.iterations()) * 1e6 / n;
}

BENCHMARK(BM_FighterCrowd)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brawler
