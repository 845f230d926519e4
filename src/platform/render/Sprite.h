#pragma once
// An interface picture: "sprite:NAME" in data files names assets/sprites/NAME.png, or one of
// the shapes drawn without a file: "circle", "ring", "rounded", "square". An Image shows it by
// name (`image.sprite = icon.name`).
#include <string>

#include "platform/data/AssetRef.h"

namespace brawler {

struct Sprite {
    std::string name;
    int width = 0, height = 0;  // pixels; 0 for the built-in shapes
};

template <>
struct AssetTraits<Sprite> {
    static constexpr const char* kKind = "sprite";
};

bool isBuiltinSprite(const std::string& name);

}  // namespace brawler
