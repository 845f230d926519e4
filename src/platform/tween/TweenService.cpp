/*
 * Animates the scale, height and rotation of scene objects. A start call records the current value
 * and queues a tween; advance() steps the queue, writes eased values into the transforms, and on a
 * tween's last step sets the exact end value and runs its callback. Ended tweens are only marked
 * done, then erased after the loop. Tweens on one object do not cancel each other: of two of the
 * same kind, the one added later writes last.
 */
#include "platform/tween/TweenService.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace brawler {

namespace {

// Summed frame times of 1/60 s fall a hair short of round durations; without this slack a
// 0.5 s tween would end one frame late.
constexpr double kTimeSlack = 1e-9;

}  // namespace

TweenId TweenService::add(Tween t, SceneObject& obj, double seconds, Ease curve,
                          TweenDone onComplete) {
    t.id = nextId_++;
    t.object = &obj;
    t.scene = &obj.scene();
    // Negative, infinite and NaN durations become 0, which makes the tween jump to its end at the
    // next advance(), even one with a frame time of 0.
    t.duration = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    t.curve = curve;
    t.onComplete = std::move(onComplete);
    tweens_.push_back(std::move(t));
    return tweens_.back().id;
}

TweenId TweenService::scaleTo(SceneObject& obj, Vec3 to, double seconds, Ease curve,
                              TweenDone onComplete) {
    Tween t;
    t.kind = Kind::Scale;
    t.fromV = obj.transform().localScale();
    t.toV = to;
    return add(std::move(t), obj, seconds, curve, std::move(onComplete));
}

TweenId TweenService::moveYTo(SceneObject& obj, float y, double seconds, Ease curve,
                              TweenDone onComplete) {
    Tween t;
    t.kind = Kind::Height;
    t.fromV = Vec3(obj.transform().position().y);
    t.toV = Vec3(y);
    return add(std::move(t), obj, seconds, curve, std::move(onComplete));
}

TweenId TweenService::lookAt(SceneObject& obj, Vec3 target, double seconds, Ease curve,
                             TweenDone onComplete) {
    Tween t;
    t.kind = Kind::Rotation;
    t.fromQ = obj.transform().rotation();
    const Vec3 dir = target - obj.transform().position();
    // A target at the object's own position gives no direction to look in, so the tween runs its
    // time without turning.
    t.toQ = glm::length(dir) < 1e-6f ? t.fromQ : lookRotation(dir, kWorldUp);
    return add(std::move(t), obj, seconds, curve, std::move(onComplete));
}

bool TweenService::isRunning(TweenId id) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [id](const Tween& t) { return t.id == id && !t.done; });
}

void TweenService::stop(TweenId id) {
    // The object stays where the last step left it: there is no jump to the end value, and the
    // callback is dropped.
    for (Tween& t : tweens_)
        if (t.id == id) end(t);
}

std::size_t TweenService::runningCount() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.done; }));
}

void TweenService::advance(double frameTime) {
    if (!(frameTime > 0.0)) frameTime = 0.0;
    // Tweens started by a callback during this step begin at the next one.
    const std::size_t count = tweens_.size();
    // Goes by index because a callback can add tweens and reallocate the vector. done is read
    // afresh each time, so a tween stopped by an earlier callback in this step is skipped.
    for (std::size_t i = 0; i < count; ++i)
        if (!tweens_[i].done) step(i, frameTime);
    std::erase_if(tweens_, [](const Tween& t) { return t.done; });
}

void TweenService::step(std::size_t index, double frameTime) {
    Tween& t = tweens_[index];
    SceneObject* obj = t.object.get();
    // Without an object there is nothing to write to, so the tween ends and its callback does not
    // run.
    if (!obj) {
        end(t);
        return;
    }
    t.elapsed += frameTime;
    if (t.elapsed + kTimeSlack < t.duration) {
        // For a 0.5 s OutQuad scale from 1 to 2 with 0.3 s elapsed, t is 0.6, the eased value 0.6
        // * 1.4 = 0.84 and the scale 1.84. A duration of 0 never reaches this division.
        apply(t, *obj, ease(t.curve, static_cast<float>(t.elapsed / t.duration)));
        return;
    }
    applyEnd(t, *obj);
    // Set before the callback runs, so inside it isRunning() already answers false for this tween.
    t.done = true;
    // The callback may start tweens, which can move the vector: take it out first and touch
    // nothing of t afterwards.
    TweenDone done = std::move(t.onComplete);
    if (done) done();
}

void TweenService::apply(const Tween& t, SceneObject& obj, float e) {
    Transform& tr = obj.transform();
    switch (t.kind) {
        case Kind::Scale:
            tr.setLocalScale(t.fromV + (t.toV - t.fromV) * e);
            break;
        case Kind::Height: {
            // x and z are read anew at each step, so sideways movement from elsewhere survives the
            // tween.
            Vec3 p = tr.position();
            p.y = t.fromV.y + (t.toV.y - t.fromV.y) * e;
            tr.setPosition(p);
            break;
        }
        // glm's slerp extrapolates past 1, which out-back's overshoot needs.
        case Kind::Rotation:
            tr.setRotation(glm::slerp(t.fromQ, t.toQ, e));
            break;
    }
}

// Writes the target itself, since from + (to - from) * 1 can miss it by a rounding error.
void TweenService::applyEnd(const Tween& t, SceneObject& obj) {
    Transform& tr = obj.transform();
    switch (t.kind) {
        case Kind::Scale:
            tr.setLocalScale(t.toV);
            break;
        case Kind::Height: {
            Vec3 p = tr.position();
            p.y = t.toV.y;
            tr.setPosition(p);
            break;
        }
        case Kind::Rotation:
            tr.setRotation(t.toQ);
            break;
    }
}

void TweenService::sceneUnloading(Scene& scene) {
    // Matches on the stored scene pointer, so the objects themselves are not touched. Callbacks of
    // these tweens do not run.
    for (Tween& t : tweens_)
        if (t.scene == &scene) end(t);
}

// Ended tweens leave the list only in advance(), so a callback that stops tweens or loads a
// scene cannot pull the list from under the running step.
void TweenService::end(Tween& t) {
    t.done = true;
    t.onComplete = nullptr;
}

TweenId tweenScale(SceneObject& obj, Vec3 to, double seconds, Ease curve, TweenDone onComplete) {
    return obj.scene().world().service<TweenService>().scaleTo(obj, to, seconds, curve,
                                                               std::move(onComplete));
}

TweenId tweenHeight(SceneObject& obj, float y, double seconds, Ease curve, TweenDone onComplete) {
    return obj.scene().world().service<TweenService>().moveYTo(obj, y, seconds, curve,
                                                               std::move(onComplete));
}

TweenId tweenLookAt(SceneObject& obj, Vec3 target, double seconds, Ease curve,
                    TweenDone onComplete) {
    return obj.scene().world().service<TweenService>().lookAt(obj, target, seconds, curve,
                                                              std::move(onComplete));
}

}  // namespace brawler
