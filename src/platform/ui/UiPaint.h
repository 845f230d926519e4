#pragma once
// What an interface element draws with: shapes and text in screen pixels, and the little
// colour and rectangle helpers the elements share. The renderer implements it.
#include <string>
#include <string_view>

#include "platform/ui/UIElement.h"

namespace brawler {

class UiPaint {
  public:
    virtual ~UiPaint() = default;

    virtual float scale() const = 0;      // the canvas' reference pixels to screen pixels
    virtual double time() const = 0;      // game time, for blinking
    virtual Vec2 hoverPoint() const = 0;  // the pointer, for the hover look of buttons
    // The area (pixels) the canvas being painted is laid out in: the screen for a screen canvas.
    virtual Vec2 area() const { return Vec2(0.0f); }

    virtual void rect(const UIRectF& r, Vec4 top, Vec4 bottom, float radius) = 0;
    void rect(const UIRectF& r, Vec4 color, float radius = 0.0f) { rect(r, color, color, radius); }
    virtual void ring(const UIRectF& r, Vec4 color, float radius, float width) = 0;
    virtual void shadow(const UIRectF& r, Vec4 color, float radius, float softness) = 0;
    // The sprite of that name; false, drawing nothing, when there is none.
    virtual bool sprite(const UIRectF& r, const std::string& name, Vec2 uv0, Vec2 uv1,
                        Vec4 color) = 0;
    // align: 0 left, 1 centre, 2 right.
    virtual void text(const std::string& s, bool rich, Vec4 color, const UIRectF& r, float px,
                      int align, bool bold) = 0;
    virtual float measure(std::string_view s, float px, bool bold) const = 0;
};

inline float luminance(Vec4 c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}
inline Vec4 shade(Vec4 c, float k) {
    return {glm::clamp(Vec3(c) * k, 0.0f, 1.0f), c.a};
}
inline Vec4 withAlpha(Vec4 c, float a) {
    return {Vec3(c), c.a * a};
}
inline UIRectF moved(UIRectF r, Vec2 by) {
    return {r.min + by, r.size};
}
inline UIRectF inset(UIRectF r, float by) {
    return {r.min + Vec2(by), glm::max(r.size - Vec2(2.0f * by), Vec2(0.0f))};
}

}  // namespace brawler
