#pragma once
// Plays nothing: headless runs and tests. The mixer in front still records and traces every
// sound, so what the game asked for stays visible.
#include "platform/audio/AudioBackend.h"

namespace brawler {

class SilentAudioBackend : public AudioBackend {
  public:
    const char* name() const override { return "silent"; }
    void start(Voice) override {}
    void stop(std::uint64_t, bool, bool) override {}
    void stopAll() override {}
    void setMasterVolume(float) override {}
};

}  // namespace brawler
