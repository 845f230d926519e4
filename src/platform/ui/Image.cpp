/*
 * Draws a plain or rounded rectangle, a ring or a named sprite, narrowed to the fill fraction from
 * the left.
 */
#include "platform/ui/Image.h"

#include <cmath>

#include "platform/ui/UIFields.h"
#include "platform/ui/UiPaint.h"

namespace brawler {

void Image::setFillAmount(float f) {
    // clamp would let a NaN through, as comparisons with it are false; an infinite value also
    // becomes 0, not 1.
    if (!std::isfinite(f)) f = 0.0f;  // e.g. 0 / 0 health
    fillAmount = glm::clamp(f, 0.0f, 1.0f);
}

void Image::paint(UiPaint& p, const UIRectF& r) const {
    // Clamped again because fillAmount is public and can be set without setFillAmount.
    const float fill = glm::clamp(fillAmount, 0.0f, 1.0f);
    if (fill <= 0.0f || color.a <= 0.0f) return;
    UIRectF filled = r;
    filled.size.x *= fill;
    // Taken from the full rectangle, so the corner radius stays the same as the fill shrinks.
    const float half = std::min(r.size.x, r.size.y) * 0.5f;
    if (sprite == "rounded")
        p.rect(filled, color, half * 0.5f);
    else if (sprite == "circle")
        p.rect(filled, color, half);
    else if (sprite == "ring")
        p.ring(filled, color, half, std::max(1.5f, half * 0.2f));
    else if (sprite.empty() || sprite == "square" ||
             !p.sprite(filled, sprite, {0, 0}, {fill, 1}, color))
        p.rect(filled, color);  // plain, or a sprite that is not there
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(Image) {
    registerElementFields(t);
    t.field("sprite", &Image::sprite);
    t.field("fillAmount", &Image::fillAmount);
    t.op("SetFillAmount", &Image::setFillAmount);
}
