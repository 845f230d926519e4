/*
 * Draws a template index, stores it for the caller's next draw, then draws a point.
 */
#include "common/SpawnDraw.h"

#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"

namespace brawler {

SpawnDraw drawSpawn(Random& random, const std::vector<Ref<SceneObject>>& templates,
                    const std::vector<Ref<SceneObject>>& points, int& lastIndex) {
    if (templates.empty() || points.empty()) return {};
    const int index = random.rangeNoRepeat(0, static_cast<int>(templates.size()), lastIndex);
    lastIndex = index;
    // The points list is not empty here, so pick has an entry to return.
    return {templates[static_cast<std::size_t>(index)].get(), random.pick(points)->get()};
}

}  // namespace brawler
