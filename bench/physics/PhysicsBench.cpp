// Physics cost per frame: N dynamic capsules (fighter-sized, upright) crossing a 40 x 40 floor,
// each walking at 3 m/s to a waypoint of its own and picking the next on arrival, so they bump
// into one another now and then, and 20 trigger boxes standing about the floor that they walk
// through. Fixed 1/60 s frames, so a
// frame is 0 or 1 physics steps of 0.02 s (5 steps every 6 frames).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace brawler {
namespace {

constexpr double kDt = 1.0 / 60.0;

class Counter : public Component {
  public:
    void onTriggerEnter(Collider&) override { ++enters; }
    static inline long enters = 0;
};

struct Field {
    Field(int capsules, int triggers) {
        world.setFixedFrameTime(kDt);
        world.setScene(std::make_unique<Scene>(world, "bench"));
        Scene& s = world.scene();
        SceneObject& floor = s.createObject("Floor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<BoxCollider>().size = {40, 1, 40};
        for (int i = 0; i < triggers; ++i) {
            SceneObject& t = s.createObject("Zone");
            const float a = static_cast<float>(i) * 0.314159f;
            t.transform().setPosition({12.0f * std::cos(a), 1.0f, 12.0f * std::sin(a)});
            auto& b = t.addComponent<BoxCollider>();
            b.size = {2, 2, 2};
            b.isTrigger = true;
            t.addComponent<Counter>();
        }
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(capsules))));
        for (int i = 0; i < capsules; ++i) {
            SceneObject& o = s.createObject("Capsule");
            o.transform().setPosition(
                {-15.0f + 30.0f * static_cast<float>(i % side) / static_cast<float>(side), 0.05f,
                 -15.0f + 30.0f * static_cast<float>(i / side) / static_cast<float>(side)});
            auto& rb = o.addComponent<RigidBody>();
            rb.mass = 2.0f;
            rb.setFreezeRotation(true);
            auto& c = o.addComponent<CapsuleCollider>();
            c.radius = 0.35f;
            c.height = 1.8f;
            c.center = {0, 0.9f, 0};
            bodies.push_back(&rb);
        }
        physics = &world.service<PhysicsWorld>();
    }

    Vec3 waypoint() {
        return {world.random().range(-18.0f, 18.0f), 0.0f, world.random().range(-18.0f, 18.0f)};
    }

    void frame() {
        if (goals.size() != bodies.size())
            for (std::size_t i = goals.size(); i < bodies.size(); ++i) goals.push_back(waypoint());
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            RigidBody* rb = bodies[i];
            Vec3 d = goals[i] - rb->transform().position();
            d.y = 0.0f;
            const float len = glm::length(d);
            if (len < 0.5f) goals[i] = waypoint();
            const Vec3 v = len > 1e-3f ? d * (3.0f / len) : Vec3(0.0f);
            rb->setVelocity({v.x, rb->velocity().y, v.z});
        }
        world.frame(kDt);
    }

    World world{1};
    PhysicsWorld* physics = nullptr;
    std::vector<RigidBody*> bodies;
    std::vector<Vec3> goals;
};

void BM_PhysicsFrame(benchmark::State& state) {
    Field f(static_cast<int>(state.range(0)), 20);
    for (int i = 0; i < 120; ++i) f.frame();  // settled on the floor and on the move
    Counter::enters = 0;
    const auto steps0 = f.physics->stepCount();
    for (auto _ : state) f.frame();
    state.counters["steps_per_frame"] = static_cast<double>(f.physics->stepCount() - steps0) /
                                        static_cast<double>(state.iterations());
    state.counters["trigger_enters"] = static_cast<double>(Counter::enters);
}

BENCHMARK(BM_PhysicsFrame)->Arg(20)->Arg(200)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brawler
