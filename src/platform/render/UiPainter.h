#pragma once
// Turns the interface components under each Canvas into UiDrawList quads: screen canvases by
// sortOrder (scene order among equals), their elements in hierarchy order; world-space canvases
// as billboards at their object's position, far ones first. Inactive objects and disabled
// components are not drawn.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Font.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/UiPaint.h"
#include "platform/ui/UiTree.h"

namespace brawler {

class Scene;

// Where the world-space canvases are seen from.
struct UiCamera {
    Mat4 viewProjection{1.0f};
    float focalPixels = 600.0f;  // viewport height / (2 tan(fov / 2))
};

class UiPainter : public UiPaint {
  public:
    explicit UiPainter(const FontAtlas& font) : font_(font) {}

    // Sprite texture by name, 0 when there is none (the image then draws a plain rectangle).
    std::function<std::uint32_t(const std::string&)> spriteTexture;
    Vec2 pointer{-1.0f};  // for the hover look of buttons

    void paintScreen(const Scene& scene, Vec2 screen, double time, UiDrawList& out);
    void paintWorld(const Scene& scene, const UiCamera& camera, Vec2 screen, double time,
                    UiDrawList& out);
    // The developer overlay: lines of text in a panel at the bottom of a screen of that size.
    void paintOverlay(const std::vector<std::string>& lines, Vec2 screen, UiDrawList& out);

    // One canvas laid out in a screen of `screen` pixels whose corner is at `origin`.
    void paintCanvas(Canvas& canvas, Vec2 screen, Vec2 origin, double time, UiDrawList& out);

    // What the elements draw with, into the canvas being painted.
    float scale() const override { return scale_; }
    double time() const override { return time_; }
    Vec2 hoverPoint() const override { return pointer; }
    Vec2 area() const override { return area_; }
    void rect(const UIRectF& r, Vec4 top, Vec4 bottom, float radius) override;
    using UiPaint::rect;
    void ring(const UIRectF& r, Vec4 color, float radius, float width) override;
    void shadow(const UIRectF& r, Vec4 color, float radius, float softness) override;
    bool sprite(const UIRectF& r, const std::string& name, Vec2 uv0, Vec2 uv1, Vec4 color) override;
    void text(const std::string& s, bool rich, Vec4 color, const UIRectF& r, float px, int align,
              bool bold) override;
    float measure(std::string_view s, float px, bool bold) const override;

  private:
    void text(const std::string& s, bool rich, Vec4 color, const UIRectF& r, float px, int align,
              bool bold, UiDrawList& out);
    const FontAtlas& font_;
    UiDrawList* out_ = nullptr;  // the canvas being painted
    float scale_ = 1.0f;
    Vec2 area_{0.0f};
    double time_ = 0.0;
    std::vector<GlyphQuad> glyphs_;
};

}  // namespace brawler
