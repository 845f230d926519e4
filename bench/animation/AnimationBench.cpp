// Animator evaluation for a full arena: 100 (and 1,000) fighters of 15 animated parts each (plus
// a hitbox), switching between idle, run and punch the way the enemies drive them.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/animation/AnimationService.h"
#include "platform/animation/Animator.h"
#include "platform/core/World.h"

namespace brawler {
namespace {

// Each advance uses this fixed step whatever the machine's speed, so frame counts convert straight
// to animation time: 90 frames are 1.5 s.
constexpr double kDt = 1.0 / 60.0;

// Parents must come before their children, because Arena builds the parts in this order and looks
// each parent up among those already made. Index 8, the right fist, is also used by number as the
// hitbox's parent, so inserting or reordering entries means updating that index.
const std::vector<std::string> kParts = {"Body",
                                         "Body/Chest",
                                         "Body/Chest/Head",
                                         "Body/Chest/ArmL",
                                         "Body/Chest/ArmL/Lower",
                                         "Body/Chest/ArmL/Lower/Fist",
                                         "Body/Chest/ArmR",
                                         "Body/Chest/ArmR/Lower",
                                         "Body/Chest/ArmR/Lower/Fist",
                                         "Body/LegL",
                                         "Body/LegL/Lower",
                                         "Body/LegL/Lower/Foot",
                                         "Body/LegR",
                                         "Body/LegR/Lower",
                                         "Body/LegR/Lower/Foot"};
// Must stay equal to kParts[8] plus "/Hitbox", the place where Arena creates the object; otherwise
// the punch's track names an object that does not exist.
const char* kHitbox = "Body/Chest/ArmR/Lower/Fist/Hitbox";

Json key(double t, Json v) {
    return Json{{"t", t}, {"v", std::move(v)}};
}

// Every part swings about x and the body bobs; the punch also drives the hitbox.
Json clipDoc(double length, bool loop, float swing, bool hitbox) {
    Json tracks = Json::array();
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        // The factor cycles 1, 2, 3 along kParts, so neighbouring parts get different curves: with
        // swing 40 the body peaks at 40, the chest at 80 and the head at 120.
        const float a = swing * static_cast<float>(i % 3 + 1);
        Json tr = {{"path", kParts[i]}};
        // The first and last keys are equal, so a looping clip wraps round without a jump.
        tr["rotation"] = Json::array({Json{{"t", 0.0}, {"euler", {0, 0, 0}}},
                                      Json{{"t", length / 2}, {"euler", {a, 0, 0}}},
                                      Json{{"t", length}, {"euler", {0, 0, 0}}}});
        if (i == 0)
            tr["position"] = Json::array(
                {key(0, {0, 1, 0}), key(length / 2, {0, 1.05, 0}), key(length, {0, 1, 0})});
        tracks.push_back(std::move(tr));
    }
    // The hitbox is on from 20% to 60% of the clip: for the 0.5 s punch, from 0.1 s to 0.3 s.
    if (hitbox)
        tracks.push_back({{"path", kHitbox},
                          {"active", Json::array({key(0, false), key(length * 0.2, true),
                                                  key(length * 0.6, false)})}});
    return {{"length", length}, {"loop", loop}, {"tracks", tracks}};
}

Json controllerDoc() {
    return Json::parse(R"({
      "parameters": [
        {"name": "Run", "kind": "bool"}, {"name": "Walk Backward", "kind": "bool"},
        {"name": "Idle", "kind": "bool", "default": true}, {"name": "InAir", "kind": "bool"},
        {"name": "InAir", "kind": "trigger"}, {"name": "PunchTrigger", "kind": "trigger"},
        {"name": "KickTrigger", "kind": "trigger"}, {"name": "UppercutTrigger", "kind": "trigger"},
        {"name": "LightHitTrigger", "kind": "trigger"}, {"name": "KnockdownTrigger", "kind": "trigger"},
        {"name": "HighSmashTrigger", "kind": "trigger"}, {"name": "JumpTrigger", "kind": "trigger"},
        {"name": "DeathTrigger", "kind": "trigger"}],
      "states": [{"name": "Idle", "clip": "clip:Idle"}, {"name": "Run", "clip": "clip:Run"},
                 {"name": "Punch", "clip": "clip:Punch"}, {"name": "Hit"}, {"name": "Death"}],
      "transitions": [
        {"from": "any", "to": "Death", "conditions": [{"trigger": "DeathTrigger"}]},
        {"from": "any", "to": "Hit", "conditions": [{"trigger": "LightHitTrigger"}]},
        {"from": "any", "to": "Hit", "conditions": [{"trigger": "KnockdownTrigger"}]},
        {"from": "any", "to": "Punch", "conditions": [{"trigger": "PunchTrigger"}]},
        {"from": "Idle", "to": "Run", "conditions": [{"bool": "Run"}]},
        {"from": "Run", "to": "Idle", "conditions": [{"bool": "Run", "is": false}]},
        {"from": "Punch", "to": "Idle", "exitTime": 1.0},
        {"from": "Hit", "to": "Idle", "exitTime": 0.5}]})");
}

struct Arena {
    World world;
    // Borrowed pointers to components living in the world's scene; they hold because nothing here
    // removes a fighter or replaces the scene.
    std::vector<Animator*> fighters;
    std::uint64_t frame = 0;

    explicit Arena(int count) {
        world.setScene(std::make_unique<Scene>(world, "bench"));
        std::string err;
        std::map<std::string, std::shared_ptr<const AnimationClip>> clips = {
            {"Idle", AnimationClip::fromJson(clipDoc(1.0, true, 10, false), "Idle", "Idle", err)},
            {"Run", AnimationClip::fromJson(clipDoc(0.6, true, 40, false), "Run", "Run", err)},
            {"Punch",
             AnimationClip::fromJson(clipDoc(0.5, false, 70, true), "Punch", "Punch", err)}};
        // Captures the local map by reference, so it is only usable while this constructor runs. A
        // name missing from the map yields a null clip and leaves the error string untouched.
        auto lookup = [&](const std::string& n, std::string&) { return clips[n]; };
        AssetRef<AnimatorController> ctrl{
            "Fighter",
            AnimatorController::fromJson(controllerDoc(), "Fighter", "Fighter", lookup, err)};
        if (!ctrl.ptr) throw std::runtime_error(err);
        for (int i = 0; i < count; ++i) {
            SceneObject& root = world.scene().createObject("Fighter" + std::to_string(i));
            for (const std::string& p : kParts) {
                // "Body/Chest/Head" splits into parent "Body/Chest" and name "Head". "Body" has no
                // slash, so it hangs off the root, and npos + 1 wraps to 0, which makes the substr
                // below return the whole name.
                const auto slash = p.rfind('/');
                SceneObject* parent =
                    slash == std::string::npos ? &root : root.findChild(p.substr(0, slash));
                world.scene().createObject(p.substr(slash + 1), parent);
            }
            // Starts inactive, so it is the punch clip's "active" track that switches it on.
            world.scene().createObject("Hitbox", root.findChild(kParts[8])).setActive(false);
            Animator& a = root.addComponent<Animator>();
            a.controller = ctrl;
            fighters.push_back(&a);
        }
    }

    // What the enemies write each frame: locomotion flags, cleared hit triggers, and now and
    // then an attack.
    void writeParameters() {
        for (std::size_t i = 0; i < fighters.size(); ++i) {
            Animator& a = *fighters[i];
            // Run and idle alternate every 90 frames, each fighter 7 frames ahead of the one
            // before: fighter 0 first stops running at frame 90, fighter 1 at frame 83.
            const bool run = ((frame + i * 7) / 90) % 2 == 0;
            a.setBool("Run", run);
            a.setBool("Idle", !run);
            a.setBool("LightHitTrigger", false);
            a.setBool("KnockdownTrigger", false);
            // Each fighter punches every 50 frames, staggered by index, so the load is even: 100
            // fighters give 2 punches in every frame, 1,000 give 20.
            if ((frame + i) % 50 == 0) a.setTrigger("PunchTrigger");
        }
        // Counts calls to this method, not world frames; the schedule above depends on one call
        // per advance.
        ++frame;
    }
};

void BM_AnimatorEvaluate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Arena arena(n);
    // The service is stepped directly instead of through a whole world frame, which keeps the
    // other services out of the measurement.
    AnimationService& service = arena.world.service<AnimationService>();
    // 120 frames exceed both the 90-frame run/idle period and two 50-frame punch periods, so every
    // fighter has switched locomotion and been triggered at least twice before timing starts.
    for (int i = 0; i < 120; ++i) {  // warm up into a mix of states
        arena.writeParameters();
        service.advance(kDt);
    }
    for (auto _ : state) {
        // The writes still happen before every step but stay off the clock, leaving only the
        // evaluation in the result.
        state.PauseTiming();
        arena.writeParameters();
        state.ResumeTiming();
        service.advance(kDt);
    }
    state.counters["fighters"] = n;
    state.counters["parts"] = static_cast<double>(kParts.size());
}
BENCHMARK(BM_AnimatorEvaluate)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same with the parameter writes counted in (setBool/setTrigger by name).
void BM_AnimatorFrameWithParameterWrites(benchmark::State& state) {
    // Same crowd as the 100-fighter case above, but with no warm-up, so the first iterations start
    // from the controller's default state.
    Arena arena(100);
    AnimationService& service = arena.world.service<AnimationService>();
    for (auto _ : state) {
        arena.writeParameters();
        service.advance(kDt);
    }
}
BENCHMARK(BM_AnimatorFrameWithParameterWrites)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brawler
