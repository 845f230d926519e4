#pragma once
// A surface look, loaded from assets/materials/NAME.json:
//   {"color": [r, g, b, a], "texture": "NAME", "tiling": [u, v], "emissive": [r, g, b]}
// every key optional; "texture" names assets/textures/NAME.png. Scene files refer to it as
// "material:NAME"; the skin shops put materials on a fighter's renderers at run time.
#include <string>

#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/AssetRef.h"

namespace brawler {

struct Material {
    Vec4 color{1.0f};
    std::string texture;  // empty: untextured
    Vec2 tiling{1.0f};
    Vec3 emissive{0.0f};
};

template <>
struct AssetTraits<Material> {
    static constexpr const char* kKind = "material";
};

// Reads a material document; false with err naming the key at fault.
bool parseMaterial(const Json& doc, Material& out, std::string& err);

}  // namespace brawler
