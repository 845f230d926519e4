#include "platform/core/Routine.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/SceneObject.h"

namespace brawler {

void Routine::promise_type::unhandled_exception() {
    // Game code does not throw; if it does, the routine simply ends.
    std::fprintf(stderr, "error: a routine ended with an exception\n");
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->suspendCurrent(h, seconds);
}

Scheduler::~Scheduler() {
    clear();
}

void Scheduler::clear() {
    for (auto& e : waiting_) e.handle.destroy();
    waiting_.clear();
}

void Scheduler::start(Routine r, SceneObject* owner) {
    Routine::Handle h = r.release();
    if (!h) return;
    if (owner && !owner->activeInHierarchy()) {  // nothing runs on an inactive object
        h.destroy();
        return;
    }
    h.promise().scheduler = this;
    if (owner) owner->routineCount_++;
    run(h, owner);
}

void Scheduler::run(Routine::Handle h, const SceneObject* owner) {
    // Routines may start routines, so keep the outer one's state.
    const auto prevRunning = running_;
    const auto prevOwner = runningOwner_;
    const bool prevEnded = runningEnded_;
    const bool prevSuspended = suspendedNow_;
    running_ = h;
    runningOwner_ = owner;
    runningEnded_ = false;
    suspendedNow_ = false;
    h.resume();
    const bool finished = h.done() || !suspendedNow_;
    if (finished || runningEnded_) {
        if (!finished) {  // ended from inside: drop the wait it just registered
            std::erase_if(waiting_, [h](const Entry& e) { return e.handle == h; });
        }
        h.destroy();
        if (owner) const_cast<SceneObject*>(owner)->routineCount_--;
    }
    running_ = prevRunning;
    runningOwner_ = prevOwner;
    runningEnded_ = prevEnded;
    suspendedNow_ = prevSuspended;
}

void Scheduler::suspendCurrent(Routine::Handle h, double seconds) {
    waiting_.push_back({h, runningOwner_, now_ + seconds, frame_});
    suspendedNow_ = true;
}

void Scheduler::resumeDue(double now, std::uint64_t frame) {
    now_ = now;
    frame_ = frame;
    // Entries added while resuming began waiting later, so they go after the kept ones.
    resumeBuffer_.clear();
    std::swap(resumeBuffer_, waiting_);
    std::size_t i = 0;
    for (; i < resumeBuffer_.size(); ++i) {
        Entry e = resumeBuffer_[i];
        if (!e.handle) continue;  // ended while waiting
        if (e.waitFrame < frame && now + 1e-9 >= e.wakeTime) {
            resumeBuffer_[i].handle = {};
            run(e.handle, e.owner);
        }
    }
    // Put the ones still waiting back in front of those that began waiting during this pass.
    std::vector<Entry> kept;
    kept.reserve(resumeBuffer_.size() + waiting_.size());
    for (auto& e : resumeBuffer_)
        if (e.handle) kept.push_back(e);
    for (auto& e : waiting_) kept.push_back(e);
    waiting_ = std::move(kept);
    resumeBuffer_.clear();
}

void Scheduler::endRoutinesOf(const SceneObject* owner) {
    if (!owner || owner->routineCount_ == 0) return;
    auto kill = [&](std::vector<Entry>& list) {
        for (auto& e : list) {
            if (e.handle && e.owner == owner) {
                e.handle.destroy();
                e.handle = {};
                const_cast<SceneObject*>(owner)->routineCount_--;
            }
        }
    };
    kill(waiting_);
    kill(resumeBuffer_);
    std::erase_if(waiting_, [](const Entry& e) { return !e.handle; });
    // A routine that deactivates its own object ends when it next suspends.
    if (running_ && runningOwner_ == owner) runningEnded_ = true;
}

}  // namespace brawler
