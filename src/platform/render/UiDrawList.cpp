/*
 * Collects interface shapes as four vertices per quad, plus batches that say which consecutive
 * quads share a draw. The shape calls end in quad(), which stores the shape number and its sizes
 * in each vertex's params and decides whether a new batch opens. Quads keep their call order, so a
 * shadow has to be added before the panel it lies under.
 */
#include "platform/render/UiDrawList.h"

#include <algorithm>

namespace brawler {

void UiDrawList::clear() {
    vertices_.clear();
    batches_.clear();
}

void UiDrawList::quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Vec4 top, Vec4 bottom, Vec2 half,
                      Vec4 params, std::uint32_t sprite) {
    // Negated comparisons, so a NaN corner is dropped along with empty and inverted quads.
    if (!(p1.x > p0.x) || !(p1.y > p0.y)) return;
    // Quads without a sprite of their own ride along in whatever draw is open.
    if (batches_.empty() ||
        (sprite != 0 && batches_.back().sprite != sprite && batches_.back().sprite != 0))
        batches_.push_back({sprite, static_cast<std::uint32_t>(quadCount()), 0});
    // An open batch without a sprite takes on the first one that arrives. Rect, sprite 7, rect,
    // sprite 9 gives two batches: sprite 7 with quads 0 to 2, and sprite 9 with quad 3.
    if (sprite != 0) batches_.back().sprite = sprite;
    ++batches_.back().quadCount;
    const Vec2 c = (p0 + p1) * 0.5f;
    const Vec2 corners[4] = {{p0.x, p0.y}, {p1.x, p0.y}, {p0.x, p1.y}, {p1.x, p1.y}};
    const Vec2 uvs[4] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv0.x, uv1.y}, {uv1.x, uv1.y}};
    for (int i = 0; i < 4; ++i)
        vertices_.push_back(
            {corners[i], uvs[i], i < 2 ? top : bottom, corners[i] - c, half, params});
}

void UiDrawList::rect(const UIRectF& r, Vec4 top, Vec4 bottom, float radius) {
    const Vec2 half = r.size * 0.5f;
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    quad(r.min, r.min + r.size, {0, 0}, {0, 0}, top, bottom, half, {radius, 1.0f, 0.0f, 0.0f}, 0);
}

void UiDrawList::ring(const UIRectF& r, Vec4 color, float radius, float width) {
    const Vec2 half = r.size * 0.5f;
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    quad(r.min, r.min + r.size, {0, 0}, {0, 0}, color, color, half, {radius, 2.0f, width, 0.0f}, 0);
}

void UiDrawList::shadow(const UIRectF& r, Vec4 color, float radius, float softness) {
    // Grown by the softness so the blur has room to fade out.
    const Vec2 grow{softness, softness};
    const Vec2 half = r.size * 0.5f;
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    // half stays that of the ungrown rectangle, so local runs past it by the softness on each
    // side.
    quad(r.min - grow, r.min + r.size + grow, {0, 0}, {0, 0}, color, color, half,
         {radius, 3.0f, std::max(1.0f, softness), 0.0f}, 0);
}

void UiDrawList::sprite(const UIRectF& r, std::uint32_t texture, Vec2 uv0, Vec2 uv1, Vec4 color) {
    quad(r.min, r.min + r.size, uv0, uv1, color, color, r.size * 0.5f, {0.0f, 4.0f, 0.0f, 0.0f},
         texture);
}

void UiDrawList::glyphs(const std::vector<GlyphQuad>& quads) {
    for (const GlyphQuad& g : quads)
        quad(g.p0, g.p1, g.uv0, g.uv1, g.color, g.color, (g.p1 - g.p0) * 0.5f,
             {0.0f, 0.0f, 0.0f, 0.0f}, 0);
}

}  // namespace brawler
