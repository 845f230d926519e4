#include "platform/ui/Image.h"

#include <algorithm>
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
    const float fill = glm::clamp(fillAmount, 0.0f, 1.0f);
    if (fill <= 0.0f || color.a <= 0.0f) return;
    UIRectF filled = r;
    filled.size.x *= fill;
    const float half = std::min(r.size.x, r.size.y) * 0.5f;
    // Corners as round as a button's, however large the panel: a big panel with corners grown
    // to its size would cut off what sits near them.
    if (sprite == "rounded")
        p.rect(filled, color, std::min(half * 0.5f, 22.0f * p.scale()));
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
