/*
 * Turns a screen size in pixels into the reference size a canvas is laid out in and the scale
 * between the two. The scale is worked out from referenceFor's result, so both agree on whether
 * the sides are swapped. Nothing is cached: each call reads the fields as they stand.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Register.h"

namespace brawler {

namespace {
// A square screen or reference has no orientation, so it never counts as turned.
bool turned(Vec2 screen, Vec2 ref) {
    return (screen.x < screen.y) != (ref.x < ref.y) && screen.x != screen.y && ref.x != ref.y;
}
}  // namespace

Vec2 Canvas::referenceFor(Vec2 screen) const {
    Vec2 ref = glm::max(referenceResolution, Vec2(1.0f));
    if (turnWithScreen && !worldSpace && turned(screen, ref)) std::swap(ref.x, ref.y);
    return ref;
}

// A 1280x720 reference that turns, on a 1080x2400 screen, becomes 720x1280: the ratios are 1.5 and
// 1.875, so Expand gives 1.5 and Shrink 1.875.
float Canvas::scaleFor(Vec2 screen) const {
    const Vec2 ref = referenceFor(screen);
    const Vec2 k = glm::max(screen, Vec2(1.0f)) / ref;
    switch (screenMatchMode) {
        case ScreenMatchMode::Shrink:
            return std::max(k.x, k.y);
        case ScreenMatchMode::MatchWidthOrHeight: {
            float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
            // The weight names a side of the reference; a turned reference turns it too.
            if (ref != glm::max(referenceResolution, Vec2(1.0f))) m = 1.0f - m;
            // Blending the logarithms lets opposite ratios cancel: 2 and 0.5 at weight 0.5 give 1,
            // where a plain average would give 1.25.
            return std::exp2(std::lerp(std::log2(k.x), std::log2(k.y), m));
        }
        case ScreenMatchMode::Expand:
            break;
    }
    return std::min(k.x, k.y);
}

bool Canvas::portraitFor(Vec2 screen) const {
    return !worldSpace && screen.y > screen.x;
}

float pixelsPerDp(Vec2 screen) {
    return std::max(1.0f, std::min(screen.x, screen.y)) / kPhoneShortSideDp;
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(Canvas) {
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("sortOrder", &Canvas::sortOrder);
    t.field("screenMatchMode", &Canvas::screenMatchMode).range(0, 2);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).range(0, 1);
    t.field("turnWithScreen", &Canvas::turnWithScreen);
    t.field("worldSpace", &Canvas::worldSpace);
    t.field("worldScale", &Canvas::worldScale);
}
