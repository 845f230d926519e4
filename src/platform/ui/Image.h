#pragma once
#include <string>

#include "platform/ui/UIElement.h"

namespace brawler {

// An image: a sprite (by name; empty draws a plain rectangle in `color`) with a fill fraction,
// drawn from the left edge, kept within 0..1.
class Image : public UIElement {
  public:
    std::string sprite;
    float fillAmount = 1.0f;

    void setFillAmount(float f);

    void paint(UiPaint& p, const UIRectF& r) const override;
};

}  // namespace brawler
