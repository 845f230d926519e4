/*
 * Builds the vertex and index lists of the primitive shapes. Round shapes go through lathe, which
 * sweeps a profile around the Y axis into a grid; plane and quad fill a grid themselves, and
 * gridIndices joins the rows into triangles. The box and the cylinder's caps write their own
 * indices to keep hard edges. The builders wind triangles counter-clockwise seen from outside and
 * finish by computing the bounds. buildPrimitive picks the builder and its level of detail.
 */
#include "platform/render/Mesh.h"

#include <array>
#include <cmath>

namespace brawler {

namespace {

// Indexed by the enum's value, so the order must match Primitive.
constexpr std::array<const char*, static_cast<std::size_t>(Primitive::Count)> kNames = {
    "box", "sphere", "capsule", "cylinder", "plane", "quad"};
constexpr float kPi = 3.14159265358979f;

void finishBounds(MeshData& m) {
    if (m.vertices.empty()) return;
    // Starts from a real vertex, as the default zero bounds would pull the origin into the box. An
    // empty mesh keeps those zeros.
    m.boundsMin = m.boundsMax = m.vertices.front().position;
    for (const MeshVertex& v : m.vertices) {
        m.boundsMin = glm::min(m.boundsMin, v.position);
        m.boundsMax = glm::max(m.boundsMax, v.position);
    }
}

// A grid of (cols+1)×(rows+1) vertices joined into quads; the caller fills the vertices.
void gridIndices(MeshData& m, std::uint32_t base, int cols, int rows) {
    const auto stride = static_cast<std::uint32_t>(cols + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::uint32_t a =
                base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(c);
            // The vertex one row on. With 16 columns the stride is 17, so the cell at row 1,
            // column 2 joins 19 and 20 with 36 and 37, all offset by base.
            const std::uint32_t b = a + stride;
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

// Latitude rings from the top pole down; profile(t) gives (radius, height) for t in 0..1 and
// normalAt(t, dir) the normal. Used by the sphere and the capsule.
template <class Profile>
void lathe(MeshData& m, int segments, int rings, Profile profile) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings);
        // One vertex more than segments: the last lies on the first but carries u = 1, so the
        // texture doesn't run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float a = u * 2.0f * kPi;
            const Vec3 around{std::sin(a), 0.0f, std::cos(a)};
            auto [pos, normal] = profile(t, around);
            m.vertices.push_back({pos, normal, {u, t}});
        }
    }
    // Where a profile closes to a pole, the whole ring shares one point, so one triangle of each
    // cell there has practically no area.
    gridIndices(m, base, segments, rings);
}

}  // namespace

std::optional<Primitive> primitiveFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<Primitive>(i);
    if (name == "cube") return Primitive::Box;
    return std::nullopt;
}

const char* primitiveName(Primitive p) {
    return kNames[static_cast<std::size_t>(p)];
}

MeshData buildBox() {
    MeshData m;
    // Each face: normal, and two axes spanning it (u to the right, v up, seen from outside).
    const std::array<std::array<Vec3, 3>, 6> faces = {{
        {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
        {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
        {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},
    }};
    // Four vertices per face, 24 in all, so that each face keeps its flat normal. u × v equals n,
    // which makes the index order below counter-clockwise from outside.
    for (const auto& [n, u, v] : faces) {
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (int j = 0; j <= 1; ++j)
            for (int i = 0; i <= 1; ++i) {
                const float fu = static_cast<float>(i), fv = static_cast<float>(j);
                const Vec3 p = 0.5f * n + (fu - 0.5f) * u + (fv - 0.5f) * v;
                m.vertices.push_back({p, n, {fu, 1.0f - fv}});
            }
        m.indices.insert(m.indices.end(), {base, base + 1, base + 3, base, base + 3, base + 2});
    }
    finishBounds(m);
    return m;
}

MeshData buildSphere(int segments, int rings) {
    MeshData m;
    lathe(m, segments, rings, [](float t, Vec3 around) {
        const float phi = t * kPi;
        const Vec3 n = Vec3(0, std::cos(phi), 0) + std::sin(phi) * around;
        return std::pair{0.5f * n, n};
    });
    finishBounds(m);
    return m;
}

MeshData buildCapsule(int segments, int capRings) {
    MeshData m;
    // Rings: the top cap (capRings), one band down the side, the bottom cap (capRings).
    const int rings = capRings * 2 + 1;
    lathe(m, segments, rings, [capRings, rings](float t, Vec3 around) {
        // Recovers the ring number from t; rounding is needed because r / rings * rings may land
        // just under the whole number.
        const int r = static_cast<int>(std::lround(t * static_cast<float>(rings)));
        float phi, centre;
        if (r <= capRings) {
            // With capRings 5, rings 0 to 5 take phi from 0 to 90 degrees about the upper centre
            // and rings 6 to 11 from 90 to 180 about the lower. Rings 5 and 6 are both equators,
            // at y = 0.5 and -0.5, and the band between them is the straight side.
            phi = 0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings);
            centre = 0.5f;
        } else {
            phi = 0.5f * kPi *
                  (1.0f + static_cast<float>(r - capRings - 1) / static_cast<float>(capRings));
            centre = -0.5f;
        }
        const Vec3 n = Vec3(0, std::cos(phi), 0) + std::sin(phi) * around;
        return std::pair{Vec3(0, centre, 0) + 0.5f * n, n};
    });
    finishBounds(m);
    return m;
}

MeshData buildCylinder(int segments) {
    MeshData m;
    lathe(m, segments, 1, [](float t, Vec3 around) {
        return std::pair{Vec3(0, 1.0f - 2.0f * t, 0) + 0.5f * around, around};
    });
    // Caps: a centre vertex and a rim of their own, so the edge stays sharp.
    for (float side : {1.0f, -1.0f}) {
        const auto centre = static_cast<std::uint32_t>(m.vertices.size());
        const Vec3 n{0, side, 0};
        m.vertices.push_back({{0, side, 0}, n, {0.5f, 0.5f}});
        for (int s = 0; s <= segments; ++s) {
            const float a = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * kPi;
            const Vec3 p{0.5f * std::sin(a), side, 0.5f * std::cos(a)};
            // p.x and p.z stay within ±0.5, so the disc fits uv 0..1; side mirrors it on the
            // bottom cap.
            m.vertices.push_back({p, n, {0.5f + p.x, 0.5f - side * p.z}});
        }
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(s);
            // Seen from below the rim runs the other way, so the bottom cap swaps two indices to
            // face outward.
            if (side > 0)
                m.indices.insert(m.indices.end(), {centre, a, a + 1});
            else
                m.indices.insert(m.indices.end(), {centre, a + 1, a});
        }
    }
    finishBounds(m);
    return m;
}

MeshData buildPlane(int cells) {
    MeshData m;
    // Rows run from -Z (far) to +Z so the grid's winding faces up.
    for (int r = 0; r <= cells; ++r)
        for (int c = 0; c <= cells; ++c) {
            const float u = static_cast<float>(c) / static_cast<float>(cells);
            const float v = static_cast<float>(r) / static_cast<float>(cells);
            m.vertices.push_back(
                {{10.0f * (u - 0.5f), 0.0f, 10.0f * (v - 0.5f)}, {0, 1, 0}, {u, v}});
        }
    gridIndices(m, 0, cells, cells);
    finishBounds(m);
    return m;
}

MeshData buildQuad() {
    MeshData m;
    for (int j = 0; j <= 1; ++j)
        for (int i = 0; i <= 1; ++i) {
            const float fu = static_cast<float>(i), fv = static_cast<float>(j);
            // Rows go from the top down, as gridIndices needs for a mesh facing +Z.
            m.vertices.push_back({{fu - 0.5f, 0.5f - fv, 0.0f}, {0, 0, 1}, {fu, fv}});
        }
    gridIndices(m, 0, 1, 1);
    finishBounds(m);
    return m;
}

MeshData buildPrimitive(Primitive p, int detail) {
    const bool coarse = detail > 0;
    // Box, plane and quad have no coarse form and ignore detail.
    switch (p) {
        case Primitive::Box:
            return buildBox();
        case Primitive::Sphere:
            return coarse ? buildSphere(12, 6) : buildSphere();
        case Primitive::Capsule:
            return coarse ? buildCapsule(12, 3) : buildCapsule();
        case Primitive::Cylinder:
            return coarse ? buildCylinder(12) : buildCylinder();
        case Primitive::Plane:
            return buildPlane();
        case Primitive::Quad:
            return buildQuad();
        case Primitive::Count:
            break;
    }
    // A box for Count or a value outside the enum.
    return buildBox();
}

}  // namespace brawler
