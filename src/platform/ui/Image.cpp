#include "platform/ui/Image.h"

#include <cmath>

#include "platform/ui/UIFields.h"

namespace brawler {

void Image::setFillAmount(float f) {
    if (!std::isfinite(f)) f = 0.0f;  // e.g. 0 / 0 health
    fillAmount = glm::clamp(f, 0.0f, 1.0f);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(Image) {
    registerElementFields(t);
    t.field("sprite", &Image::sprite);
    t.field("fillAmount", &Image::fillAmount);
    t.op("SetFillAmount", &Image::setFillAmount);
}
