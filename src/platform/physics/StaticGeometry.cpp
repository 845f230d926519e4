#include "platform/physics/StaticGeometry.h"

#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"

namespace brawler {

namespace {

// Adds triangle a-b-c turned so that its normal (b-a)x(c-a) points along `outward`.
void addTriangle(WalkableGeometry& g, int a, int b, int c, Vec3 outward) {
    const Vec3 n = glm::cross(
        g.vertices[static_cast<std::size_t>(b)] - g.vertices[static_cast<std::size_t>(a)],
        g.vertices[static_cast<std::size_t>(c)] - g.vertices[static_cast<std::size_t>(a)]);
    if (glm::dot(n, outward) < 0.0f) std::swap(b, c);
    g.indices.insert(g.indices.end(), {a, b, c});
}

void addBox(WalkableGeometry& g, const BoxCollider& box) {
    Vec3 corners[8];
    box.worldCorners(corners);
    const int base = static_cast<int>(g.vertices.size());
    g.vertices.insert(g.vertices.end(), corners, corners + 8);
    Vec3 middle(0.0f);
    for (const Vec3& c : corners) middle += c * 0.125f;
    // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z; a face holds the corners that
    // share one bit value, taken around the face.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3), a = 1 << axis;
        for (int side = 0; side < 2; ++side) {
            const int s = side ? a : 0;
            const int q[4] = {s, s | u, s | u | v, s | v};
            Vec3 faceMiddle(0.0f);
            for (int k : q) faceMiddle += corners[k] * 0.25f;
            const Vec3 outward = faceMiddle - middle;
            addTriangle(g, base + q[0], base + q[1], base + q[2], outward);
            addTriangle(g, base + q[0], base + q[2], base + q[3], outward);
        }
    }
}

void addMesh(WalkableGeometry& g, const MeshCollider& mesh) {
    const Mat4 m = mesh.transform().localToWorld();
    // A mirrored object turns its triangles inside out; turn them back.
    const bool mirrored = glm::determinant(glm::mat3(m)) < 0.0f;
    const int base = static_cast<int>(g.vertices.size());
    for (const Vec3& v : mesh.vertices) g.vertices.push_back(Vec3(m * Vec4(v + mesh.center, 1.0f)));
    const int n = static_cast<int>(mesh.vertices.size());
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const int a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        if (mirrored)
            g.indices.insert(g.indices.end(), {base + a, base + c, base + b});
        else
            g.indices.insert(g.indices.end(), {base + a, base + b, base + c});
    }
}

}  // namespace

WalkableGeometry collectWalkableGeometry(const Scene& scene) {
    WalkableGeometry g;
    scene.forEachInHierarchy([&g](SceneObject& o) {
        if (!o.activeInHierarchy() || o.pendingRemoval()) return;
        // Anything carried by a body or a character mover is not level geometry.
        if (o.getComponentInParent<RigidBody>() || o.getComponentInParent<CharacterController>())
            return;
        for (const auto& c : o.components()) {
            const auto* col = dynamic_cast<const Collider*>(c.get());
            if (!col || !col->enabled() || !col->walkable || col->isTrigger) continue;
            if (const auto* box = dynamic_cast<const BoxCollider*>(col))
                addBox(g, *box);
            else if (const auto* mesh = dynamic_cast<const MeshCollider*>(col))
                addMesh(g, *mesh);
        }
    });
    return g;
}

}  // namespace brawler
