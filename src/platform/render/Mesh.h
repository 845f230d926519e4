#pragma once
// Primitive meshes built in code. Sizes follow what scene authors know from common editors:
// box 1×1×1, sphere 1 across, capsule and cylinder 1 across and 2 tall, plane 10×10 facing +Y,
// quad 1×1 facing +Z. All are centred on their object's origin.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace brawler {

enum class Primitive : std::uint8_t { Box, Sphere, Capsule, Cylinder, Plane, Quad, Count };

std::optional<Primitive> primitiveFromName(std::string_view name);
const char* primitiveName(Primitive p);

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside
    Vec3 boundsMin{0.0f};
    Vec3 boundsMax{0.0f};
    std::size_t triangleCount() const { return indices.size() / 3; }
};

MeshData buildBox();
MeshData buildSphere(int segments = 16, int rings = 10);
// Radius 0.5, total height 2 (a cylinder of height 1 between two half spheres).
MeshData buildCapsule(int segments = 16, int capRings = 5);
MeshData buildCylinder(int segments = 24);
MeshData buildPlane(int cells = 10);
MeshData buildQuad();
// Detail 0 is the full mesh; 1 a coarser one for parts that are small on screen.
MeshData buildPrimitive(Primitive p, int detail = 0);
inline constexpr int kMeshDetails = 2;

}  // namespace brawler
