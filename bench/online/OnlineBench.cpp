// The online arena's network cost: four members in one room on a room server running on a
// thread, each its own world with the real "mabar" scene (its fighter and ten enemies, so forty
// enemies in the room), played at the wall clock's pace (the server limits a member's rate per
// second). Reported: the client's per-frame network step (the room service's work at its point
// of the frame: polling, handling what arrived, writing streams) for member 1, and the bytes a
// second each member sends and receives (room messages, without the transport's headers).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "fighter/L_P_Controller.h"
#include "online/GameManager.h"
#include "platform/core/World.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "platform/net/EmbeddedRoomServer.h"
#include "platform/net/NetworkRoomService.h"
#include "platform/net/NetworkView.h"

namespace brawler {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDt = 1.0 / 60.0;
constexpr int kDelayFrames = 6;

struct Member {
    std::unique_ptr<World> world;
    SceneLoader loader;
    NetworkRoomService* room = nullptr;
};

// How a copy on member 2 of an object member 1 owns follows it: how far from the owner it is
// shown, how far from where the owner was the copy's delay (100 ms, six frames) before, and how
// smoothly it moves (the second difference of its position a frame, beside the owner's).
struct CopyWatch {
    struct Pair {
        Ref<NetworkView> owner, copy;
        Vec3 seen[2][2]{};           // the last two positions of owner and copy
        Vec3 owned[kDelayFrames]{};  // the owner's last positions, a ring
        int frames = 0;
    };
    std::vector<Pair> pairs;
    double offset = 0.0, error = 0.0, copyJerk = 0.0, ownerJerk = 0.0, ownerStep = 0.0;
    long samples = 0;

    void watch(World& owner, World& copies) {
        for (NetworkView* v : owner.scene().findComponents<NetworkView>())
            if (v->ownerMember == 1 && v->viewId > 0)
                for (NetworkView* c : copies.scene().findComponents<NetworkView>())
                    if (c->viewId == v->viewId) pairs.push_back({v, c});
    }
    void sample() {
        for (Pair& p : pairs) {
            NetworkView* o = p.owner.get();
            NetworkView* c = p.copy.get();
            if (!o || !c) continue;
            const Vec3 now[2] = {o->transform().position(), c->transform().position()};
            Vec3& delayed = p.owned[p.frames % kDelayFrames];
            if (p.frames >= kDelayFrames) {
                offset += glm::length(now[0] - now[1]);
                error += glm::length(delayed - now[1]);
                ownerStep += glm::length(now[0] - p.seen[0][1]);
                ownerJerk += glm::length(now[0] - 2.0f * p.seen[0][1] + p.seen[0][0]);
                copyJerk += glm::length(now[1] - 2.0f * p.seen[1][1] + p.seen[1][0]);
                ++samples;
            }
            delayed = now[0];
            for (int k = 0; k < 2; ++k) p.seen[k][0] = p.seen[k][1], p.seen[k][1] = now[k];
            ++p.frames;
        }
    }
};

bool pumpUntil(std::vector<std::unique_ptr<Member>>& ms, const std::function<bool()>& pred) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        for (auto& m : ms) m->world->frame(kDt);
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void BM_OnlineNetworkStep(benchmark::State& state) {
    net::ServerOptions o;
    o.port = 0;
    net::EmbeddedRoomServer server(o);
    std::string err;
    if (!server.start(err)) return state.SkipWithError(err.c_str());
    std::vector<std::unique_ptr<Member>> ms;
    for (int i = 0; i < 4; ++i) {
        auto m = std::make_unique<Member>();
        m->world = std::make_unique<World>(static_cast<std::uint64_t>(i + 1));
        m->world->setFixedFrameTime(kDt);
        m->world->service<AssetStore>().setRoot(BRAWLER_ASSETS_DIR);
        m->world->setSceneSource(&m->loader);
        NetworkRoomSettings s;
        s.server = "127.0.0.1:" + std::to_string(server.port());
        m->room = &static_cast<NetworkRoomService&>(m->world->replaceService<RoomService>(
            std::make_unique<NetworkRoomService>(*m->world, s)));
        m->room->connect();
        ms.push_back(std::move(m));
    }
    if (!pumpUntil(ms, [&] {
            for (auto& m : ms)
                if (!m->room->isConnected()) return false;
            return true;
        }))
        return state.SkipWithError("members did not connect");
    ms[0]->room->createRoom({4, true, true});
    if (!pumpUntil(ms, [&] { return ms[0]->room->inRoom(); }))
        return state.SkipWithError("no room");
    for (int i = 1; i < 4; ++i) ms[static_cast<std::size_t>(i)]->room->joinRandomRoom();
    if (!pumpUntil(ms, [&] { return ms[0]->room->playerCount() == 4; }))
        return state.SkipWithError("the room did not fill");
    // The class-wide local-player record is one per process: each member starts with it empty.
    for (auto& m : ms) {
        L_P_Controller::LocalPlayerInstance = nullptr;
        if (!m->world->loadSceneNow("mabar", &err)) return state.SkipWithError(err.c_str());
        m->world->frame(kDt);
    }
    // Warm-up: the enemies come at one second and the copies settle.
    const auto pace = [&](Clock::time_point start, long frame) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(frame * kDt)));
    };
    auto start = Clock::now();
    long frame = 0;
    for (; frame < 180; ++frame) {
        for (auto& m : ms) m->world->frame(kDt);
        pace(start, frame);
    }
    std::vector<std::uint64_t> before, sentBefore;
    for (auto& m : ms) before.push_back(m->room->bytesReceived());
    for (auto& m : ms) sentBefore.push_back(m->room->bytesSent());
    CopyWatch watch;
    watch.watch(*ms[0]->world, *ms[1]->world);
    const auto measured = Clock::now();
    double stepSeconds = 0.0;
    long steps = 0;
    for (auto _ : state) {
        for (std::size_t i = 1; i < ms.size(); ++i) ms[i]->world->frame(kDt);
        // Member 1's frame, with its network step timed on its own.
        const auto t0 = Clock::now();
        ms[0]->room->afterInput();
        stepSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++steps;
        ms[0]->world->frame(kDt);
        state.PauseTiming();
        watch.sample();
        pace(start, ++frame);
        state.ResumeTiming();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - measured).count();
    double down = 0.0, up = 0.0;
    for (std::size_t i = 0; i < ms.size(); ++i) {
        down += static_cast<double>(ms[i]->room->bytesReceived() - before[i]) / wall;
        up += static_cast<double>(ms[i]->room->bytesSent() - sentBefore[i]) / wall;
    }
    down /= static_cast<double>(ms.size());
    up /= static_cast<double>(ms.size());
    int enemies = 0;
    for (SceneObject* e : ms[0]->world->scene().findAllWithTag("Musuh")) enemies += e != nullptr;
    state.counters["network_step_ms"] = stepSeconds / std::max(1L, steps) * 1000.0;
    state.counters["down_KB_per_s"] = down / 1024.0;
    state.counters["up_KB_per_s"] = up / 1024.0;
    state.counters["enemies_seen"] = enemies;
    state.counters["members"] = ms[0]->room->playerCount();
    const double n = static_cast<double>(std::max(1L, watch.samples));
    state.counters["copy_behind_cm"] = watch.offset / n * 100.0;
    state.counters["copy_off_delayed_cm"] = watch.error / n * 100.0;
    // How far behind in time: the distance behind over the owner's speed.
    state.counters["copy_lag_ms"] = watch.offset / std::max(1e-9, watch.ownerStep) * kDt * 1000.0;
    state.counters["copy_jerk_mm"] = watch.copyJerk / n * 1000.0;
    state.counters["owner_jerk_mm"] = watch.ownerJerk / n * 1000.0;
}
BENCHMARK(BM_OnlineNetworkStep)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brawler
