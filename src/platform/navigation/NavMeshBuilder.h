#pragma once
// Bakes a Detour navigation mesh from world-space triangles with Recast (one tile).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

class dtNavMesh;

namespace brawler {

// What the mesh is baked for. A scene file may override these in its "navigation" section.
struct NavBuildSettings {
    float cellSize = 0.2f;     // horizontal voxel size
    float cellHeight = 0.2f;   // vertical voxel size
    float agentRadius = 0.5f;  // the walkable area keeps this far from walls and edges
    float agentHeight = 2.0f;  // clearance needed under overhangs
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;  // degrees
    float regionMinSize = 8.0f;   // cells (side of a square): smaller islands are dropped
    float regionMergeSize = 20.0f;
    float edgeMaxLen = 12.0f;
    float edgeMaxError = 1.3f;
    float detailSampleDist = 6.0f;
    float detailSampleMaxError = 1.0f;
};

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// "" when the settings can be used, otherwise what is wrong with them.
std::string checkNavBuildSettings(const NavBuildSettings& s);

// Null with error set when the input is bad or nothing walkable came out of it.
// Triangles count as floor by slope alone, whichever way they are wound, so callers
// need not agree on a winding order.
NavMeshPtr buildNavMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                        const NavBuildSettings& settings, std::string& error);

}  // namespace brawler
