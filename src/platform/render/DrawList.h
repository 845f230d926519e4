#pragma once
// The frame's mesh instances grouped into as few draws as possible: every instance of one
// mesh with one texture goes into one instanced draw. Opaque draws come first, sorted by
// (mesh, texture); see-through ones follow, far to near, merged where neighbours match.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

namespace brawler {

// What the vertex shader reads per instance (seven vec4s).
struct MeshInstance {
    Mat4 model{1.0f};
    Vec4 color{1.0f};
    Vec4 emissive{0.0f};    // rgb glow, a = flash amount
    Vec4 flashColor{1.0f};  // rgb flash colour
    Vec4 uvScale{1.0f, 1.0f, 0.0f, 0.0f};
};

struct DrawBatch {
    Primitive mesh = Primitive::Box;
    std::uint8_t detail = 0;    // see buildPrimitive
    std::uint32_t texture = 0;  // 0: none
    bool transparent = false;
    bool marked = false;      // shows through occluders: marks its pixels as its own
    bool fades = false;       // reaches into the camera's near fade
    std::uint32_t first = 0;  // into instances()
    std::uint32_t count = 0;
};

class DrawList {
  public:
    void clear();
    // How an instance is drawn besides its mesh and texture.
    struct Kind {
        bool transparent = false;
        std::uint8_t detail = 0;  // see buildPrimitive
        bool marked = false;      // see DrawBatch
        bool fades = false;
    };
    // depth: distance from the camera (orders see-through instances).
    void add(Primitive mesh, std::uint32_t texture, const Kind& kind, const MeshInstance& inst,
             float depth);
    void add(Primitive mesh, std::uint32_t texture, bool transparent, const MeshInstance& inst,
             float depth, std::uint8_t detail = 0) {
        add(mesh, texture, Kind{transparent, detail}, inst, depth);
    }
    // Sorts and groups what was added; instances() and batches() are valid afterwards.
    void build();

    std::size_t size() const { return items_.size(); }
    const std::vector<MeshInstance>& instances() const { return sorted_; }
    const std::vector<DrawBatch>& batches() const { return batches_; }

  private:
    struct Item {
        std::uint64_t key;
        float depth;
        std::uint32_t index;
    };
    static std::uint64_t keyOf(Primitive mesh, std::uint32_t texture, const Kind& k) {
        return (static_cast<std::uint64_t>(k.fades) << 49) |
               (static_cast<std::uint64_t>(k.marked) << 48) |
               (static_cast<std::uint64_t>(mesh) << 40) |
               (static_cast<std::uint64_t>(k.detail) << 32) | texture;
    }
    std::vector<MeshInstance> added_;
    std::vector<Item> items_;
    std::vector<MeshInstance> sorted_;
    std::vector<DrawBatch> batches_;
    std::vector<bool> transparent_;
};

}  // namespace brawler
