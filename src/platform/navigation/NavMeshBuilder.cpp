/*
 * Runs triangles through a fixed chain of Recast stages, with buildNavMesh as the driver. Settings
 * and input are checked first, since later stages divide by cell sizes and index vertices
 * unchecked. Triangles are then marked by slope, voxelised, shrunk by the agent's radius, cut into
 * polygons and packed for Detour. RecastParts carries the intermediate results between stages and
 * frees them on return. The first stage to fail ends the bake with a null mesh and a reason in
 * error.
 */
#include "platform/navigation/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>

namespace brawler {

// The mesh comes from dtAllocNavMesh, so it must go back through Detour's own free function; plain
// delete would not match that allocator.
void NavMeshDeleter::operator()(dtNavMesh* mesh) const {
    dtFreeNavMesh(mesh);
}

namespace {

// Height corrections, in cells (see makeConfig and buildPolygons).
constexpr float kGridShift = 0.5f;
// With ch 0.2 and the lowest floor at 0, the grid starts at -0.1 and the floor fills the voxel
// from -0.1 to 0.1. Its polygons land on that voxel's top at 0.1, half a cell too high, and its
// detail heights at 0.3, one and a half cells too high.
constexpr float kPolyDrop = 0.5f;
constexpr float kDetailDrop = 1.5f;

// Keeps Recast's error lines so a failed bake can say why.
class BuildContext : public rcContext {
  public:
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

  protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<std::size_t>(len));
    }
};

// The pointers start null and Recast's free functions accept null, so a bake that stops halfway
// releases just what it had allocated.
struct RecastParts {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* poly = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    ~RecastParts() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(poly);
        rcFreePolyMeshDetail(detail);
    }
};

rcConfig makeConfig(const NavBuildSettings& s, const float* bmin, const float* bmax) {
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so voxels do not grant more room than
    // asked: at cell size 0.2 a radius of 0.5 becomes 3 cells, and at cell height 0.2 a climb of
    // 0.5 becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLen / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError;
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = s.detailSampleDist < 0.9f ? 0.0f : s.cellSize * s.detailSampleDist;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    // Half a cell down so floors at round heights fall mid-voxel, not on a boundary.
    cfg.bmin[1] -= kGridShift * cfg.ch;
    // width and height count cells along x and z, rounded to nearest, so an extent under half a
    // cell gives 0, which buildNavMesh turns away.
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    return cfg;
}

std::string checkInput(const std::vector<Vec3>& vertices, const std::vector<int>& indices) {
    if (vertices.empty() || indices.empty()) return "no walkable triangles";
    if (indices.size() % 3 != 0) return "the index count is not a multiple of 3";
    for (int i : indices)
        if (i < 0 || static_cast<std::size_t>(i) >= vertices.size())
            return "triangle index " + std::to_string(i) + " is out of range";
    for (const Vec3& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return "a vertex is not a finite number";
    return {};
}

// Floor by slope whichever way a triangle faces: winding is not ours to rely on.
std::vector<unsigned char> markWalkable(const std::vector<Vec3>& v, const std::vector<int>& idx,
                                        float slopeDeg) {
    // The y share of the unit normal is the cosine of the slope: a 30 degree ramp gives 0.87 and
    // passes a 45 degree limit of 0.71, a 60 degree one gives 0.5 and fails. Triangles with no
    // area keep RC_NULL_AREA, which also avoids dividing by zero.
    const float minCos = std::cos(glm::radians(slopeDeg));
    std::vector<unsigned char> areas(idx.size() / 3, RC_NULL_AREA);
    for (std::size_t t = 0; t < areas.size(); ++t) {
        const Vec3 a = v[static_cast<std::size_t>(idx[t * 3])];
        const Vec3 n = glm::cross(v[static_cast<std::size_t>(idx[t * 3 + 1])] - a,
                                  v[static_cast<std::size_t>(idx[t * 3 + 2])] - a);
        const float len = glm::length(n);
        if (len > 1e-12f && std::abs(n.y) / len > minCos) areas[t] = RC_WALKABLE_AREA;
    }
    return areas;
}

bool rasterize(BuildContext& ctx, RecastParts& p, const rcConfig& cfg,
               const std::vector<Vec3>& vertices, const std::vector<int>& indices,
               const std::vector<unsigned char>& areas) {
    p.solid = rcAllocHeightfield();
    if (!p.solid || !rcCreateHeightfield(&ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                         cfg.cs, cfg.ch))
        return false;
    // Steep triangles go in too, marked unwalkable, because they still block space. Passing
    // &vertices[0].x relies on Vec3 being three packed floats.
    if (!rcRasterizeTriangles(&ctx, &vertices[0].x, static_cast<int>(vertices.size()),
                              indices.data(), areas.data(), static_cast<int>(areas.size()),
                              *p.solid, cfg.walkableClimb))
        return false;
    // This filter makes low obstacles walkable when they can be stepped onto, while the next two
    // take ground away at ledges and under low ceilings. Run last, it could bring back spans they
    // had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.solid);
    return true;
}

bool buildPolygons(BuildContext& ctx, RecastParts& p, const rcConfig& cfg) {
    p.compact = rcAllocCompactHeightfield();
    if (!p.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb,
                                                 *p.solid, *p.compact))
        return false;
    // Erosion comes before the distance field so that regions, contours and polygons all grow from
    // ground the agent's centre may occupy.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.compact)) return false;
    if (!rcBuildDistanceField(&ctx, *p.compact)) return false;
    if (!rcBuildRegions(&ctx, *p.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;
    p.contours = rcAllocContourSet();
    if (!p.contours ||
        !rcBuildContours(&ctx, *p.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.contours))
        return false;
    p.poly = rcAllocPolyMesh();
    if (!p.poly || !rcBuildPolyMesh(&ctx, *p.contours, cfg.maxVertsPerPoly, *p.poly)) return false;
    p.detail = rcAllocPolyMeshDetail();
    if (!p.detail || !rcBuildPolyMeshDetail(&ctx, *p.poly, *p.compact, cfg.detailSampleDist,
                                            cfg.detailSampleMaxError, *p.detail))
        return false;
    // Recast puts a flat floor's surface at the top of the voxel above it, and the detail
    // heights a further cell up. Bring both back so agents stand on the floor itself.
    for (int i = 0; i < p.detail->nverts; ++i) p.detail->verts[i * 3 + 1] -= kDetailDrop * cfg.ch;
    return true;
}

NavMeshPtr toDetour(const RecastParts& p, const rcConfig& cfg, const NavBuildSettings& s,
                    std::string& error) {
    rcPolyMesh& pm = *p.poly;
    // Detour's default query filter rejects polygons whose flags are 0, so without a bit set here
    // no query would find the walkable ones.
    for (int i = 0; i < pm.npolys; ++i) pm.flags[i] = pm.areas[i] == RC_WALKABLE_AREA ? 1 : 0;
    dtNavMeshCreateParams params{};
    params.verts = pm.verts;
    params.vertCount = pm.nverts;
    params.polys = pm.polys;
    params.polyAreas = pm.areas;
    params.polyFlags = pm.flags;
    params.polyCount = pm.npolys;
    params.nvp = pm.nvp;
    params.detailMeshes = p.detail->meshes;
    params.detailVerts = p.detail->verts;
    params.detailVertsCount = p.detail->nverts;
    params.detailTris = p.detail->tris;
    params.detailTriCount = p.detail->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pm.bmin);
    // Polygon vertices are whole cell numbers and cannot move half a cell, so their origin moves
    // instead. The detail heights are world values, already lowered in buildPolygons.
    params.bmin[1] -= kPolyDrop * cfg.ch;
    rcVcopy(params.bmax, pm.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        error = "the walkable area is too large or detailed for one navigation mesh";
        return nullptr;
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    // DT_TILE_FREE_DATA hands data to the mesh only when init succeeds; until then it is still
    // ours, hence the dtFree on failure.
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        error = "could not set up the navigation mesh";
        return nullptr;
    }
    return mesh;
}

}  // namespace

std::string checkNavBuildSettings(const NavBuildSettings& s) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!positive(s.cellSize) || !positive(s.cellHeight)) return "cell sizes must be above 0";
    if (!positive(s.agentRadius) || !positive(s.agentHeight))
        return "agent radius and height must be above 0";
    if (!std::isfinite(s.agentMaxClimb) || s.agentMaxClimb < 0.0f)
        return "agent climb must be 0 or more";
    // Negating the whole range also refuses NaN, for which both comparisons are false.
    if (!(s.agentMaxSlope > 0.0f && s.agentMaxSlope < 90.0f))
        return "agent slope must be between 0 and 90 degrees";
    return {};
}

NavMeshPtr buildNavMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                        const NavBuildSettings& settings, std::string& error) {
    error = checkNavBuildSettings(settings);
    if (error.empty()) error = checkInput(vertices, indices);
    if (!error.empty()) return nullptr;
    const auto areas = markWalkable(vertices, indices, settings.agentMaxSlope);
    if (std::find(areas.begin(), areas.end(), RC_WALKABLE_AREA) == areas.end()) {
        error = "none of the triangles is flat enough to walk on";
        return nullptr;
    }
    float bmin[3], bmax[3];
    rcCalcBounds(&vertices[0].x, static_cast<int>(vertices.size()), bmin, bmax);
    const rcConfig cfg = makeConfig(settings, bmin, bmax);
    if (cfg.width < 1 || cfg.height < 1) {
        error = "the walkable area is narrower than one cell";
        return nullptr;
    }
    // The product is formed in 64 bits since two int sizes could overflow. The limit of 16,777,216
    // cells is a square of about 819 units a side at cell size 0.2.
    if (static_cast<long long>(cfg.width) * cfg.height > 4096LL * 4096LL) {
        error = "the walkable area is too large for the cell size";
        return nullptr;
    }
    BuildContext ctx;
    RecastParts parts;
    if (!rasterize(ctx, parts, cfg, vertices, indices, areas) || !buildPolygons(ctx, parts, cfg)) {
        error = ctx.lastError.empty() ? "the navigation mesh could not be built" : ctx.lastError;
        return nullptr;
    }
    // A strip 1.0 wide is 5 cells at 0.2, and a radius of 0.5 takes 3 from each side, so the
    // stages can succeed and still leave no polygon.
    if (parts.poly->npolys == 0) {
        error =
            "nothing walkable is left once the agent's radius and height are taken into account";
        return nullptr;
    }
    return toDetour(parts, cfg, settings, error);
}

}  // namespace brawler
