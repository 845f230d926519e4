#pragma once
// The world's sound output. Silent unless the windowed game asks for the device with
// openSdl(); either way every sound that starts is recorded here and written to the trace
// as {"sound": clip name}.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Service.h"

namespace brawler {

class World;
class AudioSource;

struct PlayedSound {
    std::string clip;
    double time = 0.0;  // game seconds
    float volume = 1.0f;
    bool oneShot = true;  // false: an AudioSource's own clip (play())
};

class AudioMixer : public Service {
  public:
    explicit AudioMixer(World& world);
    ~AudioMixer() override;

    // Starts the clip at once on top of whatever is playing.
    void playOneShot(const AudioClip& clip, float volume = 1.0f);
    // The same for an owner (an AudioSource), which can stop what it started.
    void play(const AudioClip& clip, float volume, std::uint64_t owner, bool oneShot);
    void stop(std::uint64_t owner, bool oneShots = true, bool main = true);
    void stopAll();
    std::uint64_t newOwner() { return ++lastOwner_; }
    // An AudioSource joins the first time it plays (through its ServiceMembership) and is an
    // owner from then on; when it leaves (disabled or removed) what it started stops.
    void add(AudioSource& source);
    void remove(AudioSource& source);

    // Opens the sound device. With none (no sound card, SDL_AUDIODRIVER naming nothing usable)
    // it logs one line, stays silent and returns false; the game goes on either way.
    bool openSdl();
    bool useDevice() { return openSdl(); }
    void useSilent();
    bool usingDevice() const;
    const char* backendName() const { return backend_->name(); }
    AudioBackend& backend() { return *backend_; }

    // 0 (mute) to 1; anything else is clamped, a non-number ignored.
    void setMasterVolume(float volume);
    float masterVolume() const { return master_; }

    // The latest sounds started, oldest first (at most kKept).
    const std::deque<PlayedSound>& played() const { return played_; }
    static constexpr std::size_t kKept = 4096;

    void endFrame() override { backend_->endFrame(); }

  private:
    World& world_;
    std::unique_ptr<AudioBackend> backend_;
    std::deque<PlayedSound> played_;
    float master_ = 1.0f;
    std::uint64_t lastOwner_ = 0;
};

}  // namespace brawler
