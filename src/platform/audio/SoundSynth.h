#pragma once
// The game's sounds made in code, so a build needs no sound files: thumps for punches and
// kicks, cracks and booms for hits, sweeps for the skill and the jump, a two-note coin, and
// little formant "voices" for death cries and chatter. The same name always gives the same
// samples (each sound seeds its own generator from its name; the world's random draws are
// never touched).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace brawler {

class SoundSynth {
  public:
    static constexpr int kSampleRate = 44100;

    // Every name make() knows, in a stable order.
    static const std::vector<std::string>& names();
    // A mono clip, or null for a name it does not know.
    static std::shared_ptr<AudioClip> make(std::string_view name);
};

}  // namespace brawler
