/*
 * Copies a numbered effect to ground height below a numbered point and schedules the copy's
 * removal. One pair of numbers takes a longer path, which also creates a container object with its
 * own removal.
 */
#include "common/L_KumpulanParticle.h"

#include "common/Names.h"
#include "platform/core/Register.h"
#include "platform/core/Scene.h"

namespace brawler {

void L_KumpulanParticle::PanggilPartikelEfek(int id, int index) {
    if (id < 0 || index < 0 || id >= static_cast<int>(ParticleEfek.size()) ||
        index >= static_cast<int>(PosisiEfekGround.size()))
        return;
    SceneObject* point = PosisiEfekGround[static_cast<std::size_t>(index)].get();
    SceneObject* effect = ParticleEfek[static_cast<std::size_t>(id)].get();
    if (!point || !effect) return;
    // Both numbers must be 1: effect 1 at point 0 takes the plain path and lasts 3 s.
    const bool skill = id == 1 && index == 1;
    Vec3 base = point->transform().position();
    if (skill) {
        SceneObject& container = scene().createObject(names::kParticleContainer, point);
        scene().remove(container, 60.0);
        base = container.transform().position();
    }
    // Only x and z follow the point: one at (2, 1.5, 3) puts the effect at (2, 0, 3).
    SceneObject& copy = scene().instantiate(*effect, Vec3(base.x, 0.0f, base.z), identityQuat());
    if (skill && !point->children().empty()) copy.setParent(point->children().front(), true);
    scene().remove(copy, skill ? 60.0 : 3.0);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(L_KumpulanParticle) {
    t.field("ParticleEfek", &L_KumpulanParticle::ParticleEfek);
    t.field("PosisiEfekGround", &L_KumpulanParticle::PosisiEfekGround);
}
