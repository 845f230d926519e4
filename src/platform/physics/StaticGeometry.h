#pragma once
#include <vector>

#include "platform/core/Math.h"

namespace brawler {

class Scene;

struct WalkableGeometry {
    std::vector<Vec3> vertices;
    std::vector<int> indices;
};  // world-space triangles

// Every static collider (box or mesh, no rigid body on it or its ancestors) whose `walkable`
// field is true. Works on a dormant scene too: it reads fields and transforms only.
WalkableGeometry collectWalkableGeometry(const Scene& scene);

}  // namespace brawler
