/*
 * Walks the canvases of a scene and lets each element draw itself through the UiPaint calls, which
 * end up as quads in a UiDrawList. Screen and world canvases both go through paintCanvas, which
 * sets the target, scale, area and time that the elements read while they paint. World canvases
 * are first projected, culled and sorted by depth. The overlay belongs to no canvas and writes
 * straight to the list it is given.
 */
#include "platform/render/UiPainter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

void UiPainter::paintScreen(const Scene& scene, Vec2 screen, double time, UiDrawList& out) {
    for (Canvas* c : screenCanvases(scene)) paintCanvas(*c, screen, Vec2(0.0f), time, out);
}

void UiPainter::paintWorld(const Scene& scene, const UiCamera& cam, Vec2 screen, double time,
                           UiDrawList& out) {
    struct Placed {
        Canvas* canvas;
        float depth;
        Vec2 centre;
        float k;
    };
    std::vector<Placed> placed;
    for (Canvas* c : scene.findComponents<Canvas>()) {
        if (!c->enabled() || !c->worldSpace) continue;
        const Vec4 clip = cam.viewProjection * Vec4(c->transform().position(), 1.0f);
        // The w test drops what is behind or almost at the camera, and keeps the division below
        // valid. The factor 1.5 keeps canvases whose centre is just off screen, since part of them
        // may still show.
        if (clip.w < 0.05f || std::abs(clip.x) > clip.w * 1.5f || std::abs(clip.y) > clip.w * 1.5f)
            continue;
        const Vec2 ndc = Vec2(clip) / clip.w;
        const float scale = std::abs(c->transform().lossyScale().y);
        // focalPixels / clip.w is pixels per world unit at this depth. With 600 focal pixels,
        // depth 10, worldScale 0.01 and scale 1, k is 0.6 pixels per reference pixel.
        float k = c->worldScale * scale * cam.focalPixels / clip.w;
        // Far labels keep a readable size (as games do with health bars) until they are so far
        // off that they would only clutter; a label filling the screen is left out too.
        const float readable = 0.55f * screen.y / 720.0f;
        // On a 720-pixel-high screen readable is 0.55: a k of 0.3 is raised to 0.55, one below
        // 0.0825 is skipped. The negated comparison also drops a NaN.
        if (!(k >= readable * 0.15f) || k * c->referenceResolution.y > screen.y * 2.0f) continue;
        k = std::max(k, readable);
        placed.push_back(
            {c, clip.w, {(ndc.x + 1.0f) * 0.5f * screen.x, (1.0f - ndc.y) * 0.5f * screen.y}, k});
    }
    // Nearer canvases come later and paint over farther ones; the stable sort keeps canvases at
    // equal depth from swapping order between frames.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.depth > b.depth; });
    for (const Placed& p : placed) {
        const Vec2 size = p.canvas->referenceResolution * p.k;
        paintCanvas(*p.canvas, size, p.centre - size * 0.5f, time, out);
    }
}

// out_ is valid only while the elements paint, so the public drawing calls must not be used
// outside this method.
void UiPainter::paintCanvas(Canvas& canvas, Vec2 screen, Vec2 origin, double time,
                            UiDrawList& out) {
    out_ = &out;
    scale_ = canvas.scaleFor(screen);
    area_ = screen;
    time_ = time;
    forEachElement(canvas,
                   [&](UIElement& e) { e.paint(*this, moved(e.screenRect(screen), origin)); });
    out_ = nullptr;
}

void UiPainter::rect(const UIRectF& r, Vec4 top, Vec4 bottom, float radius) {
    out_->rect(r, top, bottom, radius);
}

void UiPainter::ring(const UIRectF& r, Vec4 color, float radius, float width) {
    out_->ring(r, color, radius, width);
}

void UiPainter::shadow(const UIRectF& r, Vec4 color, float radius, float softness) {
    out_->shadow(r, color, radius, softness);
}

bool UiPainter::sprite(const UIRectF& r, const std::string& name, Vec2 uv0, Vec2 uv1, Vec4 color) {
    // Calling an empty std::function would throw, so an unset lookup counts as no texture.
    const std::uint32_t tex = spriteTexture ? spriteTexture(name) : 0;
    if (tex) out_->sprite(r, tex, uv0, uv1, color);
    return tex != 0;
}

void UiPainter::text(const std::string& s, bool rich, Vec4 color, const UIRectF& r, float px,
                     int align, bool bold) {
    text(s, rich, color, r, px, align, bold, *out_);
}

float UiPainter::measure(std::string_view s, float px, bool bold) const {
    return font_.measure(s, px, bold);
}

void UiPainter::text(const std::string& s, bool rich, Vec4 color, const UIRectF& r, float px,
                     int align, bool bold, UiDrawList& out) {
    if (s.empty() || color.a <= 0.0f || px < 1.0f) return;
    std::vector<TextRun> runs =
        rich ? parseRichText(s, color) : std::vector<TextRun>{{s, color, false}};
    // The flag only adds bold; runs that the markup made bold stay so when it is false.
    if (bold)
        for (TextRun& run : runs) run.bold = true;
    glyphs_.clear();
    font_.layout(runs, r, px, align, true, glyphs_);
    // Light text gets a soft drop shadow so it reads over the arena.
    if (luminance(color) > 0.5f) {
        const Vec2 off{0.0f, std::max(1.0f, px * 0.06f)};
        // A darkened copy goes out first so that it lies under the text. The offset is 6% of the
        // text size but at least a pixel: 1.92 at 32 pixels.
        std::vector<GlyphQuad> shadowed = glyphs_;
        for (GlyphQuad& g : shadowed)
            g.p0 += off, g.p1 += off, g.color = {0, 0, 0, g.color.a * 0.55f};
        out.glyphs(shadowed);
    }
    out.glyphs(glyphs_);
}

void UiPainter::paintOverlay(const std::vector<std::string>& lines, Vec2 screen, UiDrawList& out) {
    if (lines.empty()) return;
    const float px = 16.0f, lh = font_.lineHeight(px);
    float w = 0.0f;
    for (const std::string& l : lines) w = std::max(w, font_.measure(l, px, false));
    // Bottom centre, between the joystick and the action buttons: the corners hold the health
    // bar, the combo and the money.
    const Vec2 size{w + 20.0f, lh * static_cast<float>(lines.size()) + 12.0f};
    // The lower limit of 8 keeps the panel's top left corner on screen; a panel too big for the
    // screen runs off the right or bottom instead.
    const UIRectF panel{
        {std::max(8.0f, (screen.x - size.x) * 0.5f), std::max(8.0f, screen.y - size.y - 8.0f)},
        size};
    out.rect(panel, {0.05f, 0.06f, 0.08f, 0.72f}, 6.0f);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const UIRectF row{{panel.min.x + 10.0f, panel.min.y + 6.0f + lh * static_cast<float>(i)},
                          {w, lh}};
        // Passes the list explicitly because out_ is null outside paintCanvas. Rich text is off,
        // so markup in a line is not parsed.
        text(lines[i], false, {0.85f, 1.0f, 0.85f, 1.0f}, row, px, 0, false, out);
    }
}

}  // namespace brawler
