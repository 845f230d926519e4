#pragma once
// Frames that may not run ahead of the wall clock: a run that talks to a room lives by the
// other members' time. From the moment the room service connects (or at once, when `always`)
// each frame waits until its game time has come on the wall clock.
#include <chrono>
#include <thread>

#include "platform/core/World.h"
#include "platform/net/RoomService.h"

namespace brawler {

class RoomPacing {
  public:
    explicit RoomPacing(bool always = false) : always_(always) {}

    // Call before each frame.
    void wait(World& world) {
        const RoomService& room = world.service<RoomService>();
        if (!on_ && (always_ || room.isConnecting() || room.isConnected())) {
            on_ = true;
            anchor_ = Clock::now();
            anchorTime_ = world.time();
        }
        if (!on_) return;
        const auto due = std::chrono::duration<double>(world.time() - anchorTime_);
        std::this_thread::sleep_until(anchor_ + std::chrono::duration_cast<Clock::duration>(due));
    }

  private:
    using Clock = std::chrono::steady_clock;
    bool always_;
    bool on_ = false;
    Clock::time_point anchor_;
    double anchorTime_ = 0.0;
};

}  // namespace brawler
