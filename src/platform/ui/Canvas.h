#pragma once
// The root of an on-screen interface: the elements under it are laid out in its reference
// resolution, scaled to the real screen the way phone interface toolkits do it: fit the whole
// reference area, cover the screen with it, or match the screen's width, its height or a blend
// of both (matchWidthOrHeight 0 is the width, 1 the height, on a logarithmic scale). A canvas
// that turns with the screen lays a landscape reference out as portrait on a tall screen (its
// sides swapped, the match weight following the sides), so matching the reference's short side
// keeps one size of everything in both orientations.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

enum class ScreenMatchMode {
    Expand = 0,              // the whole reference area fits on screen (the smaller scale)
    Shrink = 1,              // the reference area covers the screen (the larger scale)
    MatchWidthOrHeight = 2,  // matchWidthOrHeight blends the width's and the height's scale
};

class Canvas : public Component {
  public:
    Vec2 referenceResolution{1280.0f, 720.0f};
    int sortOrder = 0;
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0.0f;
    bool turnWithScreen = false;
    // A canvas in the world (a health label over a fighter): drawn facing the camera at its
    // object's position, worldScale metres per reference pixel.
    bool worldSpace = false;
    float worldScale = 0.01f;

    // Reference pixels to screen pixels.
    float scaleFor(Vec2 screen) const;
    // The reference resolution as laid out on this screen (turned on a turned screen).
    Vec2 referenceFor(Vec2 screen) const;
    // Whether elements take their portrait layout: a screen canvas on a screen taller than wide.
    bool portraitFor(Vec2 screen) const;
};

// Density-independent pixels, as phones count them: a phone's short side is 360 dp (so a
// 720x1280 screen has 2 pixels to the dp, a 1080x2400 one 3). Tappable things are at least
// 48 dp on their short side and text at least 12 sp (1 sp = 1 dp here).
constexpr float kPhoneShortSideDp = 360.0f;
constexpr float kMinTouchDp = 48.0f;
constexpr float kMinTextSp = 12.0f;
float pixelsPerDp(Vec2 screen);

}  // namespace brawler
