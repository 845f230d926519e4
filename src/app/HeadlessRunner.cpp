/*
 * Plays one run from signal handlers to exit code, in fixed steps, until the frames run out or a
 * quit is asked for.
 */
#include "app/HeadlessRunner.h"

#include "app/CueSignal.h"
#include "app/GameSession.h"
#include "app/QuitSignal.h"
#include "app/RoomPacing.h"
#include "platform/core/World.h"

namespace brawler {

namespace {
constexpr double kFrameTime = 1.0 / 60.0;
}

int HeadlessRunner::run() {
    QuitSignal::install();
    CueSignal::install();
    GameSession session(options_);
    // A failed start returns without finish(), so no end-of-run work happens.
    if (!session.start()) return 2;
    World& world = session.world();
    world.setFixedFrameTime(kFrameTime);
    if (onWorldReady) onWorldReady(world);
    if (!session.loadFirstScene()) return 2;
    RoomPacing pacing(options_.realtime);
    // The default 600 frames make 10 seconds of game time.
    for (long f = 0; f < options_.frames && !world.quitRequested() && !QuitSignal::received();
         ++f) {
        pacing.wait(world);
        world.frame(kFrameTime);
    }
    return session.finish(onFinished);
}

}  // namespace brawler
