#pragma once
// Delayed routines as C++20 coroutines:
//
//   Routine ResetNyerang() { co_await wait(TimeNyerang); IsNyerang = false; }
//   ...
//   start(ResetNyerang());
//
// A routine runs its first steps at once inside start(), then suspends on wait()/nextFrame()
// and is resumed by the world's scheduler at a frame boundary. It belongs to the object of the
// component that started it: deactivating or removing that object destroys the coroutine frame
// without resuming it. Nothing else cancels a routine.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace brawler {

class Scheduler;
class SceneObject;

class Routine {
  public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        std::uint64_t id = 0;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

  private:
    Handle h_;
};

// Awaitable: resume at the first frame whose game time has reached now + seconds, and never in
// the frame that began the wait (so a wait of 0 resumes at the next frame).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(double seconds) {
    return WaitSeconds{seconds};
}
inline WaitSeconds nextFrame() {
    return WaitSeconds{0.0};
}

class Scheduler {
  public:
    ~Scheduler();
    // Takes the routine, runs it to its first suspension, and keeps it if it is still going.
    void start(Routine r, SceneObject* owner);
    // Resumes, in the order they began waiting, every routine whose wait has ended.
    void resumeDue(double now, std::uint64_t frame);
    // Ends every routine of this object (deactivation or removal).
    void endRoutinesOf(const SceneObject* owner);
    void clear();
    std::size_t pendingCount() const { return waiting_.size(); }

    // Called by the awaitable from inside a running routine.
    void suspendCurrent(Routine::Handle h, double seconds);
    void setClock(double now, std::uint64_t frame) { now_ = now, frame_ = frame; }

  private:
    struct Entry {
        Routine::Handle handle;
        const SceneObject* owner;
        double wakeTime;
        std::uint64_t waitFrame;
    };
    void run(Routine::Handle h, const SceneObject* owner);

    std::vector<Entry> waiting_;
    std::vector<Entry> resumeBuffer_;
    double now_ = 0.0;
    std::uint64_t frame_ = 0;
    // The routine being run right now; ending it from inside itself is deferred.
    Routine::Handle running_{};
    const SceneObject* runningOwner_ = nullptr;
    bool runningEnded_ = false;
    bool suspendedNow_ = false;
};

}  // namespace brawler
