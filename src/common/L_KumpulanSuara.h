#pragma once
// The scene's sound registry: numbered clips and the shared source most effects play on.
// Clip 0 is the hit sound, 3 the skill, 4 and up the chatter lines.
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace brawler {

class L_KumpulanSuara : public Component {
  public:
    static inline Ref<L_KumpulanSuara> instance;

    std::vector<SoundRef> Clip;
    Ref<AudioSource> source;

    void onCreate() override { instance = this; }
    // Plays clip `id` once; a number outside the list plays nothing.
    void PanggilSfx(int id);
    // One chatter line, drawn from 4 up to the end; lists of fewer than five play nothing.
    void PanggilSfxSuaraBacot(const std::vector<SoundRef>& clips);
    void PanggilSfxClip(const SoundRef& clip);
};

// A computer fighter's death cries.
struct EfekSuara {
    using IsRecord = void;
    std::vector<SoundRef> ClipTerbang;
    // One cry drawn uniformly; null when there are none.
    const SoundRef* v_SuaraTerbang(Random& random) const;
};

}  // namespace brawler
