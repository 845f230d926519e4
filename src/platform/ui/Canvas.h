#pragma once
// The root of an on-screen interface: the elements under it are laid out in its reference
// resolution, scaled to fit the real screen.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

class Canvas : public Component {
  public:
    Vec2 referenceResolution{1280.0f, 720.0f};
    int sortOrder = 0;
    // A canvas in the world (a health label over a fighter): drawn facing the camera at its
    // object's position, worldScale metres per reference pixel.
    bool worldSpace = false;
    float worldScale = 0.01f;
    // Reference pixels to screen pixels: uniform, fitting the whole reference area on screen.
    float scaleFor(Vec2 screen) const;
};

}  // namespace brawler
