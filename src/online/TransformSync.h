#pragma once
// Moves and animates the copies of a networked fighter or enemy. The owner's copy streams its
// position, rotation, velocity and the animator's parameters; every other copy shows the
// stream about `delaySeconds` behind, interpolating between the two frames around that moment,
// and carries on along the last velocity for at most `extrapolateSeconds` when frames are
// late; one that has heard nothing for half a second is drawn greyed until it hears again (its
// owner may be gone: the server says so once its idle time is up). A copy's own navigation
// agent and body are switched off so they do not fight the stream (its behaviour components
// still run, as the game wants).
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/net/StreamObserver.h"

namespace brawler {

class Animator;

class TransformSync : public Component, public StreamObserver {
  public:
    float delaySeconds = 0.1f;
    float extrapolateSeconds = 0.25f;
    bool syncAnimator = true;

    void onStart() override;
    void onUpdate() override;
    void onLateUpdate() override;
    void onStreamWrite(StateStream& s) override;
    void onStreamRead(StateStream& s) override;

    struct Frame {
        double sent = 0.0;  // the owner's game time
        Vec3 position{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vec3 velocity{0.0f};
    };
    // Where a copy stands at local time now, from the frames heard (exposed for tests).
    bool sample(double now, Frame& out) const;
    std::size_t framesHeld() const { return frames_.size(); }
    // A copy that has heard nothing from its owner for half a second.
    bool waiting() const { return waiting_; }

  private:
    bool copy() const;
    void quietCopy();
    void applyAnimator(const std::vector<std::uint8_t>& values);
    double ownerTime(std::uint16_t ms) const;

    std::deque<Frame> frames_;
    double offset_ = 0.0;  // local time minus the owner's, smoothed
    bool haveOffset_ = false, quieted_ = false;
    Vec3 lastPosition_{0.0f};
    double lastTime_ = -1.0;
    Vec3 velocity_{0.0f};
    std::vector<std::uint8_t> animApplied_;
    std::vector<std::uint8_t> lastWritten_;
    double lastHeard_ = 0.0;  // when the last frame came (or the copy started)
    bool waiting_ = false;
};

}  // namespace brawler
