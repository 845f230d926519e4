#pragma once
// Where the mixer's voices go: a sound device, or nowhere (headless runs and tests).
#include <cstdint>

#include "platform/audio/VoiceMixer.h"

namespace brawler {

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    virtual void start(Voice voice) = 0;
    // Stops the owner's one-shots and/or its own clip.
    virtual void stop(std::uint64_t owner, bool oneShots, bool main) = 0;
    virtual void stopAll() = 0;
    virtual void setMasterVolume(float volume) = 0;
    // Once a frame on the game's thread.
    virtual void endFrame() {}
};

}  // namespace brawler
