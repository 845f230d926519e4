#pragma once
// The sound device through SDL2: a callback on SDL's audio thread renders the voice mixer
// into 32-bit float stereo; SDL converts to whatever the device wants.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/VoiceMixer.h"

namespace brawler {

class SdlAudioBackend : public AudioBackend {
  public:
    // A running device, or null with err set to SDL's reason.
    static std::unique_ptr<SdlAudioBackend> open(std::string& err, int rate = 44100,
                                                 int bufferFrames = 512);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    const char* name() const override { return "sdl"; }
    void start(Voice voice) override { voices_.start(std::move(voice)); }
    void stop(std::uint64_t owner, bool oneShots, bool main) override {
        voices_.stop(owner, oneShots, main);
    }
    void stopAll() override { voices_.stopAll(); }
    void setMasterVolume(float volume) override { voices_.setMasterVolume(volume); }
    void endFrame() override { voices_.collect(); }

    const VoiceMixer& voices() const { return voices_; }
    int rate() const { return rate_; }
    int channels() const { return channels_; }

  private:
    SdlAudioBackend() = default;
    static void callback(void* self, std::uint8_t* stream, int bytes);

    VoiceMixer voices_;
    std::uint32_t device_ = 0;
    int rate_ = 0;
    int channels_ = 0;
};

}  // namespace brawler
