/*
 * Gives a triangle mesh its shape description and answers closest-point queries on its surface.
 * The description points at the component's own vertex and index vectors, not at copies, so it is
 * good only while this collider lives. The query is brute force: it fetches each triangle, moves
 * its corners to world space and keeps the nearest result.
 */
#include "platform/physics/MeshCollider.h"

#include <limits>

#include "platform/core/Transform.h"
#include "platform/physics/ColliderFields.h"

namespace brawler {

namespace {

// Closest point of triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
Vec3 closestOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const Vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // The foot of p on ab as a fraction of the edge: with a at x 0, b at x 4 and p at x 1, d1 is
    // 4, d3 is -12 and 4 / 16 gives 0.25.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

ShapeDesc MeshCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Mesh;
    d.vertices = &vertices;
    d.indices = &indices;
    return d;
}

bool MeshCollider::triangle(std::size_t t, Vec3& a, Vec3& b, Vec3& c) const {
    // Leftover indices form no triangle: with 7 indices, t = 2 needs index 8 and is refused.
    if (3 * t + 2 >= indices.size()) return false;
    const int n = static_cast<int>(vertices.size());
    const int i = indices[3 * t], j = indices[3 * t + 1], k = indices[3 * t + 2];
    if (i < 0 || j < 0 || k < 0 || i >= n || j >= n || k >= n) return false;
    a = vertices[static_cast<std::size_t>(i)];
    b = vertices[static_cast<std::size_t>(j)];
    c = vertices[static_cast<std::size_t>(k)];
    return true;
}

Vec3 MeshCollider::closestPoint(Vec3 world) const {
    const Mat4 m = transform().localToWorld();
    // Returned as it is when no triangle is usable.
    Vec3 best = transform().position();
    float bestD = std::numeric_limits<float>::max();
    for (std::size_t t = 0; t < triangleCount(); ++t) {
        Vec3 a, b, c;
        if (!triangle(t, a, b, c)) continue;
        // The center is added before the matrix, so the offset turns and scales with the object.
        // Distances are then compared in world units, even under uneven scale.
        auto w = [&](Vec3 v) { return Vec3(m * Vec4(v + center, 1.0f)); };
        const Vec3 q = closestOnTriangle(world, w(a), w(b), w(c));
        const float d = glm::dot(q - world, q - world);
        if (d < bestD) bestD = d, best = q;
    }
    return best;
}

BRAWLER_COMPONENT(MeshCollider) {
    addColliderFields(t);
    t.field("vertices", &MeshCollider::vertices);
    t.field("indices", &MeshCollider::indices);
}

}  // namespace brawler
