#include "platform/render/UiPainter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/VirtualJoystick.h"

namespace brawler {

namespace {

float luminance(Vec4 c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}
Vec4 shade(Vec4 c, float k) {
    return {glm::clamp(Vec3(c) * k, 0.0f, 1.0f), c.a};
}
Vec4 withAlpha(Vec4 c, float a) {
    return {Vec3(c), c.a * a};
}
UIRectF moved(UIRectF r, Vec2 by) {
    return {r.min + by, r.size};
}
UIRectF inset(UIRectF r, float by) {
    return {r.min + Vec2(by), glm::max(r.size - Vec2(2.0f * by), Vec2(0.0f))};
}

bool hasChildLabel(const SceneObject& o) {
    if (o.getComponent<TextLabel>()) return true;
    for (const SceneObject* ch : o.children())
        if (ch->activeSelf() && ch->getComponentInChildren<TextLabel>()) return true;
    return false;
}

void walk(SceneObject& o, Canvas& canvas, const std::function<void(UIElement&)>& f) {
    for (const auto& comp : o.components())
        if (auto* e = dynamic_cast<UIElement*>(comp.get()); e && e->enabled()) f(*e);
    for (SceneObject* ch : o.children()) {
        if (!ch->activeInHierarchy()) continue;
        if (auto* inner = ch->getComponent<Canvas>(); inner && inner != &canvas) continue;
        walk(*ch, canvas, f);
    }
}

}  // namespace

std::vector<Canvas*> screenCanvases(const Scene& scene) {
    std::vector<Canvas*> out;
    for (Canvas* c : scene.findComponents<Canvas>())
        if (c->enabled() && !c->worldSpace) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

void forEachElement(Canvas& canvas, const std::function<void(UIElement&)>& f) {
    if (canvas.object().activeInHierarchy()) walk(canvas.object(), canvas, f);
}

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
        if (clip.w < 0.05f || std::abs(clip.x) > clip.w * 1.5f || std::abs(clip.y) > clip.w * 1.5f)
            continue;
        const Vec2 ndc = Vec2(clip) / clip.w;
        const float scale = std::abs(c->transform().lossyScale().y);
        float k = c->worldScale * scale * cam.focalPixels / clip.w;
        // Far labels keep a readable size (as games do with health bars) until they are so far
        // off that they would only clutter; a label filling the screen is left out too.
        const float readable = 0.55f * screen.y / 720.0f;
        if (!(k >= readable * 0.15f) || k * c->referenceResolution.y > screen.y * 2.0f) continue;
        k = std::max(k, readable);
        placed.push_back(
            {c, clip.w, {(ndc.x + 1.0f) * 0.5f * screen.x, (1.0f - ndc.y) * 0.5f * screen.y}, k});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.depth > b.depth; });
    for (const Placed& p : placed) {
        const Vec2 size = p.canvas->referenceResolution * p.k;
        paintCanvas(*p.canvas, size, p.centre - size * 0.5f, time, out);
    }
}

void UiPainter::paintCanvas(Canvas& canvas, Vec2 screen, Vec2 origin, double time,
                            UiDrawList& out) {
    const Ctx ctx{screen, origin, canvas.scaleFor(screen), time, out};
    forEachElement(canvas, [&](UIElement& e) { paintElement(e, ctx); });
}

void UiPainter::text(const std::string& s, bool rich, Vec4 color, const UIRectF& r, float px,
                     int align, bool bold, UiDrawList& out) {
    if (s.empty() || color.a <= 0.0f || px < 1.0f) return;
    std::vector<TextRun> runs =
        rich ? parseRichText(s, color) : std::vector<TextRun>{{s, color, false}};
    if (bold)
        for (TextRun& run : runs) run.bold = true;
    glyphs_.clear();
    font_.layout(runs, r, px, align, true, glyphs_);
    // Light text gets a soft drop shadow so it reads over the arena.
    if (luminance(color) > 0.5f) {
        const Vec2 off{0.0f, std::max(1.0f, px * 0.06f)};
        std::vector<GlyphQuad> shadowed = glyphs_;
        for (GlyphQuad& g : shadowed)
            g.p0 += off, g.p1 += off, g.color = {0, 0, 0, g.color.a * 0.55f};
        out.glyphs(shadowed);
    }
    out.glyphs(glyphs_);
}

void UiPainter::paintElement(UIElement& e, const Ctx& c) {
    const UIRectF r = moved(e.screenRect(c.screen), c.origin);
    const float s = c.scale;
    UiDrawList& out = c.out;
    if (auto* b = dynamic_cast<Button*>(&e)) {
        const bool disabled = !b->interactable;
        const float radius = std::min(r.size.x, r.size.y) * 0.22f;
        Vec4 col = b->color;
        if (disabled)
            col = Vec4(glm::mix(Vec3(col), Vec3(luminance(col)), 0.7f) * 0.75f, col.a * 0.6f);
        else if (b->pressed)
            col = shade(col, 0.78f);
        else if (r.contains(pointer))
            col = Vec4(glm::mix(Vec3(col), Vec3(1.0f), 0.12f), col.a);
        const UIRectF face = b->pressed ? moved(r, {0.0f, 2.0f * s}) : r;
        // An Image on the same object is the button's face; else the button draws its own.
        if (!b->object().getComponent<Image>()) {
            if (!b->pressed)
                out.shadow(moved(r, {0.0f, 3.0f * s}), {0, 0, 0, 0.35f * col.a}, radius, 6.0f * s);
            out.rect(face, shade(col, 1.08f), shade(col, 0.9f), radius);
            out.ring(face, {0, 0, 0, 0.22f * col.a}, radius, std::max(1.0f, 1.5f * s));
        }
        if (!b->label.empty() && !hasChildLabel(b->object())) {
            const Vec4 ink = luminance(col) > 0.55f ? Vec4(0.1f, 0.1f, 0.12f, 1.0f) : Vec4(1.0f);
            text(b->label, true, withAlpha(ink, disabled ? 0.6f : 1.0f), face,
                 std::min(face.size.y * 0.42f, 40.0f * s), 1, true, out);
        }
        return;
    }
    if (auto* f = dynamic_cast<InputField*>(&e)) {
        const float radius = std::min(8.0f * s, r.size.y * 0.5f);
        out.rect(r, f->color, shade(f->color, 0.96f), radius);
        if (f->focused)
            out.ring(r, {0.2f, 0.55f, 1.0f, 1.0f}, radius, std::max(1.5f, 2.5f * s));
        else
            out.ring(r, {0, 0, 0, 0.25f}, radius, std::max(1.0f, 1.5f * s));
        const float px = r.size.y * 0.45f;
        const UIRectF inner = inset(r, 12.0f * s);
        const Vec4 ink = luminance(f->color) > 0.55f ? Vec4(0.12f, 0.12f, 0.14f, 1.0f) : Vec4(1.0f);
        UIRectF line{{inner.min.x, r.min.y}, {inner.size.x, r.size.y}};
        if (f->text.empty()) {
            text(f->placeholder, false, withAlpha(ink, 0.45f), line, px, 0, false, out);
        } else {
            // Long text shows its end, where the typing happens.
            std::size_t from = 0;
            while (from < f->text.size() &&
                   font_.measure(std::string_view(f->text).substr(from), px, false) > line.size.x) {
                ++from;
                while (from < f->text.size() &&
                       (static_cast<unsigned char>(f->text[from]) & 0xC0) == 0x80)
                    ++from;
            }
            text(f->text.substr(from), false, ink, line, px, 0, false, out);
        }
        if (f->focused && std::fmod(c.time, 1.0) < 0.55) {
            const float w =
                f->text.empty() ? 0.0f : std::min(font_.measure(f->text, px, false), line.size.x);
            out.rect({{line.min.x + w + 1.0f, r.min.y + r.size.y * 0.22f},
                      {std::max(1.5f, 2.0f * s), r.size.y * 0.56f}},
                     ink);
        }
        return;
    }
    if (auto* j = dynamic_cast<VirtualJoystick*>(&e)) {
        const float d = std::min(r.size.x, r.size.y);
        const UIRectF base{r.center() - Vec2(d * 0.5f), Vec2(d)};
        out.rect(base, withAlpha(e.color, 0.18f), d * 0.5f);
        out.ring(base, withAlpha(e.color, 0.55f), d * 0.5f, std::max(1.5f, 3.0f * s));
        const float reach = std::max(1.0f, d * j->handleRange);
        const Vec2 at = r.center() + Vec2(j->horizontal, -j->vertical) * reach;
        const float h = d * 0.42f;
        const UIRectF knob{at - Vec2(h * 0.5f), Vec2(h)};
        out.shadow(moved(knob, {0.0f, 3.0f * s}), {0, 0, 0, 0.3f * e.color.a}, h * 0.5f, 5.0f * s);
        out.rect(knob, withAlpha(e.color, j->held ? 0.95f : 0.8f),
                 withAlpha(shade(e.color, 0.85f), j->held ? 0.95f : 0.8f), h * 0.5f);
        return;
    }
    if (dynamic_cast<LookControl*>(&e)) {
        const float radius = 18.0f * s;
        out.rect(r, withAlpha(e.color, 0.05f), radius);
        out.ring(r, withAlpha(e.color, 0.12f), radius, std::max(1.0f, 1.5f * s));
        return;
    }
    if (auto* img = dynamic_cast<Image*>(&e)) {
        const float fill = glm::clamp(img->fillAmount, 0.0f, 1.0f);
        if (fill <= 0.0f || img->color.a <= 0.0f) return;
        UIRectF filled = r;
        filled.size.x *= fill;
        const std::string& sp = img->sprite;
        const float half = std::min(r.size.x, r.size.y) * 0.5f;
        if (sp.empty() || sp == "square")
            out.rect(filled, img->color);
        else if (sp == "rounded")
            out.rect(filled, img->color, half * 0.5f);
        else if (sp == "circle")
            out.rect(filled, img->color, half);
        else if (sp == "ring")
            out.ring(filled, img->color, half, std::max(1.5f, half * 0.2f));
        else if (std::uint32_t tex = spriteTexture ? spriteTexture(sp) : 0)
            out.sprite(filled, tex, {0, 0}, {fill, 1}, img->color);
        else
            out.rect(filled, img->color);
        return;
    }
    if (auto* t = dynamic_cast<TextLabel*>(&e)) {
        text(t->text, t->richText, t->color, r, t->fontSize * s * t->layoutScale().y, t->alignment,
             false, out);
    }
}

void UiPainter::paintOverlay(const std::vector<std::string>& lines, UiDrawList& out) {
    if (lines.empty()) return;
    const float px = 16.0f, lh = font_.lineHeight(px);
    float w = 0.0f;
    for (const std::string& l : lines) w = std::max(w, font_.measure(l, px, false));
    const UIRectF panel{{8.0f, 8.0f}, {w + 20.0f, lh * static_cast<float>(lines.size()) + 12.0f}};
    out.rect(panel, {0.05f, 0.06f, 0.08f, 0.72f}, 6.0f);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const UIRectF row{{panel.min.x + 10.0f, panel.min.y + 6.0f + lh * static_cast<float>(i)},
                          {w, lh}};
        text(lines[i], false, {0.85f, 1.0f, 0.85f, 1.0f}, row, px, 0, false, out);
    }
}

}  // namespace brawler
