/*
 * Checks both numbers and both handles before touching the scene, so a call that fails any check
 * leaves it unchanged.
 */
#include "common/Effects.h"

#include "platform/core/Scene.h"

namespace brawler {

void showAttachedEffect(Scene& scene, const std::vector<Ref<SceneObject>>& effects,
                        const std::vector<Ref<SceneObject>>& points, int id, int index,
                        double seconds) {
    // Negative numbers are refused before the casts below, where -1 would turn into a huge index.
    if (id < 0 || index < 0 || id >= static_cast<int>(effects.size()) ||
        index >= static_cast<int>(points.size()))
        return;
    SceneObject* effect = effects[static_cast<std::size_t>(id)].get();
    SceneObject* point = points[static_cast<std::size_t>(index)].get();
    if (!effect || !point) return;
    SceneObject& copy =
        scene.instantiate(*effect, point->transform().position(), point->transform().rotation());
    copy.setParent(point, true);
    scene.remove(copy, seconds);
}

}  // namespace brawler
