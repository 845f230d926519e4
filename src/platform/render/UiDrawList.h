#pragma once
// Interface geometry for one frame: quads in screen pixels (y down). The fragment shader draws
// each quad as text (atlas coverage), a rounded rectangle, a ring, a soft shadow or a sprite;
// quads that need no other sprite texture share one draw.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Font.h"
#include "platform/ui/UIElement.h"

namespace brawler {

enum class UiShape : int { Text = 0, Rect = 1, Ring = 2, Shadow = 3, Sprite = 4 };

struct UiVertex {
    Vec2 position;
    Vec2 uv;
    Vec4 color;
    Vec2 local;   // pixels from the quad's centre
    Vec2 half;    // half size in pixels
    Vec4 params;  // corner radius, shape, ring width or shadow softness, unused
};

struct UiBatch {
    std::uint32_t sprite = 0;  // sprite texture bound for this draw; 0 none
    std::uint32_t firstQuad = 0;
    std::uint32_t quadCount = 0;
};

class UiDrawList {
  public:
    void clear();
    // top/bottom colours give a gentle vertical gradient.
    void rect(const UIRectF& r, Vec4 top, Vec4 bottom, float radius);
    void rect(const UIRectF& r, Vec4 color, float radius = 0.0f) { rect(r, color, color, radius); }
    void ring(const UIRectF& r, Vec4 color, float radius, float width);
    void shadow(const UIRectF& r, Vec4 color, float radius, float softness);
    void sprite(const UIRectF& r, std::uint32_t texture, Vec2 uv0, Vec2 uv1, Vec4 color);
    void glyphs(const std::vector<GlyphQuad>& quads);

    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<UiBatch>& batches() const { return batches_; }
    std::size_t quadCount() const { return vertices_.size() / 4; }

  private:
    void quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Vec4 top, Vec4 bottom, Vec2 half, Vec4 params,
              std::uint32_t sprite);
    std::vector<UiVertex> vertices_;
    std::vector<UiBatch> batches_;
};

}  // namespace brawler
