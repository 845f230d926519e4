/*
 * Both the numbered clips and the chatter lines end in PanggilSfxClip, which plays on the shared
 * source. The death cries differ: they are only drawn here, and the caller plays them.
 */
#include "common/L_KumpulanSuara.h"

#include "platform/core/Random.h"
#include "platform/core/Register.h"

namespace brawler {

void L_KumpulanSuara::PanggilSfx(int id) {
    if (id < 0 || id >= static_cast<int>(Clip.size())) return;
    PanggilSfxClip(Clip[static_cast<std::size_t>(id)]);
}

void L_KumpulanSuara::PanggilSfxSuaraBacot(const std::vector<SoundRef>& clips) {
    if (const SoundRef* clip = random().pick(clips, 4)) PanggilSfxClip(*clip);
}

// The one check for a missing source or an empty clip, so the callers above need none.
void L_KumpulanSuara::PanggilSfxClip(const SoundRef& clip) {
    if (source && clip) source->playOneShot(clip);
}

const SoundRef* EfekSuara::v_SuaraTerbang(Random& random) const {
    return random.pick(ClipTerbang);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(L_KumpulanSuara) {
    t.field("Clip", &L_KumpulanSuara::Clip);
    t.field("source", &L_KumpulanSuara::source);
    t.op("PanggilSfx", &L_KumpulanSuara::PanggilSfx);
}
BRAWLER_RECORD(EfekSuara, "EfekSuara") {
    t.field("ClipTerbang", &EfekSuara::ClipTerbang);
}
