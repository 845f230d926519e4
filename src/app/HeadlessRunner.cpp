#include "app/HeadlessRunner.h"

#include <chrono>
#include <thread>

#include "app/GameSession.h"
#include "platform/core/World.h"
#include "platform/net/RoomService.h"

namespace brawler {

namespace {
constexpr double kFrameTime = 1.0 / 60.0;
}

int HeadlessRunner::run() {
    GameSession session(options_);
    if (!session.start()) return 2;
    World& world = session.world();
    world.setFixedFrameTime(kFrameTime);
    if (onWorldReady) onWorldReady(world);
    if (!session.loadFirstScene()) return 2;
    // A run that talks to a room cannot run ahead of it: from the moment it connects (or
    // from the start with --realtime) each frame waits for its moment on the wall clock.
    using Clock = std::chrono::steady_clock;
    bool paced = false;
    Clock::time_point anchor;
    long anchorFrame = 0;
    for (long f = 0; f < options_.frames && !world.quitRequested(); ++f) {
        const RoomService& room = world.service<RoomService>();
        if (!paced && (options_.realtime || room.isConnecting() || room.isConnected())) {
            paced = true;
            anchor = Clock::now();
            anchorFrame = f;
        }
        if (paced)
            std::this_thread::sleep_until(
                anchor + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>((f - anchorFrame) * kFrameTime)));
        world.frame(kFrameTime);
    }
    session.finish(onFinished);
    return 0;
}

}  // namespace brawler
