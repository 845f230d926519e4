#pragma once
// The scene's effect registry: effect templates by number, ground points by number.
#include <vector>

#include "platform/core/Component.h"

namespace brawler {

class L_KumpulanParticle : public Component {
  public:
    static inline Ref<L_KumpulanParticle> instance;

    std::vector<Ref<SceneObject>> ParticleEfek;
    std::vector<Ref<SceneObject>> PosisiEfekGround;

    void onCreate() override { instance = this; }
    // Shows effect `id` on the ground under point `index`; (1, 1) is the skill's aura, which
    // lasts 60 s inside a "Particle Container" under the point. Numbers outside the lists do
    // nothing.
    void PanggilPartikelEfek(int id, int index);
};

}  // namespace brawler
