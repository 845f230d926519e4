#pragma once
// Tweens: a local scale, a world height or a look-at rotation animated over a time.
//
//   tweenScale(panel, Vec3(1.0f), 0.5f, Ease::OutBack);
//   tweenHeight(body, body.transform().position().y + 5.0f, 0.5f);
//   tweenLookAt(parent, target.transform().position(), 0.1f);
//
// Rules every tween follows:
// - It starts from the object's value at the moment it is started, and runs on game time:
//   each frame's tween step (after the routines, before onLateUpdate) adds that frame's time,
//   starting with the first step after the start (so a tween started in onUpdate or a routine
//   counts that frame). The step that brings the sum to `seconds` sets the end value exactly
//   and runs the completion callback, once. A time of 0 (or less) ends at the next step.
// - Nothing stops a running tween when another starts on the same object; both write every
//   frame, the one started later writing last.
// - A tween whose object has been removed ends silently: no write, no callback.
// - Deactivating the object does not pause its tweens; they keep running on game time (so a
//   panel can shrink while the code that hides it waits).
// - When a scene unloads, the tweens of its objects end without their callbacks.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Service.h"
#include "platform/tween/Ease.h"

namespace brawler {

class Scene;
class SceneObject;

using TweenId = std::uint64_t;  // 0 is never a tween
using TweenDone = std::function<void()>;

class TweenService : public Service {
  public:
    int order() const override { return 200; }

    // Local scale to `to`.
    TweenId scaleTo(SceneObject& obj, Vec3 to, double seconds, Ease curve = Ease::OutQuad,
                    TweenDone onComplete = {});
    // World y to `y`; only y is written, so x and z stay free for whatever else moves them.
    TweenId moveYTo(SceneObject& obj, float y, double seconds, Ease curve = Ease::OutQuad,
                    TweenDone onComplete = {});
    // World rotation until the forward axis points at `target`, pitch included, world up as
    // up. The end rotation is fixed when the tween starts (from the object's position then);
    // each frame slerps from the start rotation toward it. A target at the object's own
    // position turns nothing.
    TweenId lookAt(SceneObject& obj, Vec3 target, double seconds, Ease curve = Ease::OutQuad,
                   TweenDone onComplete = {});

    bool isRunning(TweenId id) const;
    // Ends a tween where it is, without its callback.
    void stop(TweenId id);
    std::size_t runningCount() const;

    void advance(double frameTime) override;
    void sceneUnloading(Scene& scene) override;

  private:
    enum class Kind { Scale, Height, Rotation };
    struct Tween {
        TweenId id = 0;
        Kind kind = Kind::Scale;
        Ref<SceneObject> object;
        const Scene* scene = nullptr;
        double duration = 0.0;
        double elapsed = 0.0;
        Ease curve = Ease::OutQuad;
        Vec3 fromV{0.0f};
        Vec3 toV{0.0f};
        Quat fromQ{1.0f, 0.0f, 0.0f, 0.0f};
        Quat toQ{1.0f, 0.0f, 0.0f, 0.0f};
        TweenDone onComplete;
        bool done = false;
    };

    TweenId add(Tween t, SceneObject& obj, double seconds, Ease curve, TweenDone onComplete);
    void step(std::size_t index, double frameTime);
    static void end(Tween& t);
    static void apply(const Tween& t, SceneObject& obj, float e);
    static void applyEnd(const Tween& t, SceneObject& obj);

    std::vector<Tween> tweens_;
    TweenId nextId_ = 1;
};

// The same, through the object's world's tween service.
TweenId tweenScale(SceneObject& obj, Vec3 to, double seconds, Ease curve = Ease::OutQuad,
                   TweenDone onComplete = {});
TweenId tweenHeight(SceneObject& obj, float y, double seconds, Ease curve = Ease::OutQuad,
                    TweenDone onComplete = {});
TweenId tweenLookAt(SceneObject& obj, Vec3 target, double seconds, Ease curve = Ease::OutQuad,
                    TweenDone onComplete = {});

}  // namespace brawler
