/*
 * Works out the uniform factor from reference to screen pixels and registers the canvas fields.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/core/Register.h"

namespace brawler {

float Canvas::scaleFor(Vec2 screen) const {
    // At least 1 per axis, so a zero resolution cannot divide by zero.
    const Vec2 ref = glm::max(referenceResolution, Vec2(1.0f));
    // 1920 by 1200 over 1280 by 720 gives min(1.5, 1.67) = 1.5.
    return std::min(screen.x / ref.x, screen.y / ref.y);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(Canvas) {
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("sortOrder", &Canvas::sortOrder);
    t.field("worldSpace", &Canvas::worldSpace);
    t.field("worldScale", &Canvas::worldScale);
}
