#pragma once
// Extra effects shown on a fighter: a copy of effects[id] at points[index], attached to that
// point (keeping its placement), removed after `seconds`. Numbers outside either list, or
// entries that are gone, show nothing.
#include <vector>

#include "platform/core/Handle.h"

namespace brawler {

class Scene;
class SceneObject;

void showAttachedEffect(Scene& scene, const std::vector<Ref<SceneObject>>& effects,
                        const std::vector<Ref<SceneObject>>& points, int id, int index,
                        double seconds);

}  // namespace brawler
