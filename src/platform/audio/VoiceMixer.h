#pragma once
// The mixing core of the sound device: voices handed over from the game's thread, summed on
// the audio thread. The audio thread never waits for the game (it only try-locks) and never
// frees sample memory: voices it is done with go back to the game's thread in collect().
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace brawler {

// One sound playing: its samples, how far along it is, how loud, and who may stop it.
struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    int channels = 1;
    int sampleRate = 44100;
    float volume = 1.0f;
    double position = 0.0;    // in frames of the clip
    std::uint64_t owner = 0;  // 0: nobody stops it but stopAll
    bool oneShot = true;      // false: the owner's own clip, replaced by its next play()

    static Voice of(const AudioClip& clip, float volume, std::uint64_t owner = 0,
                    bool oneShot = true);
    std::size_t frames() const;
    bool finished() const { return position >= static_cast<double>(frames()); }
};

class VoiceMixer {
  public:
    explicit VoiceMixer(std::size_t maxVoices = 48);

    // Writes `frames` interleaved frames of `channels` at `rate` into out: the voices summed
    // (resampled to the rate, mono spread to both sides), times master, clamped to [-1, 1].
    // The voices advance; finished ones add nothing.
    static void mix(std::span<Voice> voices, float* out, int frames, int channels, int rate,
                    float master);

    // Game thread.
    void start(Voice v);
    void stop(std::uint64_t owner, bool oneShots, bool main);
    void stopAll();
    void collect();
    void setMasterVolume(float v) { master_.store(v); }
    float masterVolume() const { return master_.load(); }

    // Audio thread: mixes the voices into out (see mix()).
    void render(float* out, int frames, int channels, int rate);

    // Readable from any thread.
    int playing() const { return playing_.load(); }
    std::uint64_t voicesStarted() const { return started_.load(); }
    std::uint64_t framesRendered() const { return rendered_.load(); }

    // Commands waiting for the audio thread beyond this are dropped (a stalled device must not
    // make the game's memory grow).
    static constexpr std::size_t kMaxPending = 1024;

  private:
    struct Command {
        enum class Kind { Start, Stop, StopAll } kind = Kind::Start;
        Voice voice;
        std::uint64_t owner = 0;
        bool oneShots = true, main = true;
    };
    void push(Command c);
    void applyCommands();  // audio thread, lock held
    void retire(std::size_t index);

    const std::size_t maxVoices_;
    std::mutex mutex_;
    std::vector<Command> commands_;   // guarded by mutex_
    std::vector<Voice> retired_;      // guarded by mutex_
    std::vector<Voice> active_;       // audio thread only
    std::uint64_t newlyStarted_ = 0;  // audio thread only
    std::atomic<float> master_{1.0f};
    std::atomic<int> playing_{0};
    std::atomic<std::uint64_t> started_{0};
    std::atomic<std::uint64_t> rendered_{0};
};

}  // namespace brawler
