#pragma once
// Frames that may not run ahead of the wall clock: a run that talks to a room lives by the
// other members' time. From the moment the room service connects (or at once, when `always`)
// each frame waits until its game time has come on the wall clock.
//
// A run that fell behind (a busy machine, a long stall) catches up by running frames back to
// back, but never more than kMaxCatchUp seconds of them: past that the lost time is let go,
// as a windowed game drops it in one long frame. Catching up two seconds would send two
// seconds of stream writes at once, which a room server takes for a flood.
#include <chrono>
#include <thread>

#include "platform/core/World.h"
#include "platform/net/RoomService.h"

namespace brawler {

class RoomPacing {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kMaxCatchUp = 0.5;  // seconds of game time run back to back

    explicit RoomPacing(bool always = false) : always_(always) {}

    // Call before each frame.
    void wait(World& world) {
        const RoomService& room = world.service<RoomService>();
        if (!on_ && (always_ || room.isConnecting() || room.isConnected()))
            start(world.time(), Clock::now());
        if (on_) std::this_thread::sleep_until(due(world.time(), Clock::now()));
    }

    // Kept to the wall clock from here: game time `gameTime` is now.
    void start(double gameTime, Clock::time_point now) {
        on_ = true;
        anchor_ = now;
        anchorTime_ = gameTime;
    }

    // When the frame at game time `gameTime` may run, seen at `now`.
    Clock::time_point due(double gameTime, Clock::time_point now) {
        const Clock::time_point at = wallOf(gameTime);
        const auto slack =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kMaxCatchUp));
        if (now - at > slack) start(gameTime, now - slack);  // let the rest go
        return wallOf(gameTime);
    }

  private:
    Clock::time_point wallOf(double gameTime) const {
        return anchor_ + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(gameTime - anchorTime_));
    }

    bool always_;
    bool on_ = false;
    Clock::time_point anchor_;
    double anchorTime_ = 0.0;
};

}  // namespace brawler
