/*
 * Draws the shade behind popups, leaving a framed hole where a popup has a clear area. Painting
 * asks shown() for the strength and clearArea() for the hole, then fills the strips that around()
 * returns. Both are worked out afresh from the popups' current state, so there is no fade timer to
 * keep in step.
 */
#include "platform/ui/Dimmer.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/ui/UIFields.h"
#include "platform/ui/UiPaint.h"

namespace brawler {

float Dimmer::shown() const {
    float k = 0.0f;
    for (const Ref<SceneObject>& p : popups) {
        const SceneObject* o = p.get();
        if (!o || !o->activeInHierarchy()) continue;
        const Vec3 s = o->transform().localScale();
        // The smaller of the two scales counts, and the largest result among the popups wins:
        // popups at 0.3 and 0.8 give 0.8.
        k = std::max(k, std::clamp(std::min(s.x, s.y), 0.0f, 1.0f));  // past 1 while it overshoots
    }
    return k;
}

const UIElement* Dimmer::clearArea() const {
    // The lists are paired by index and may differ in length. A popup whose clear area is unset or
    // inactive is passed over for the next one.
    for (std::size_t i = 0; i < popups.size() && i < clearAreas.size(); ++i) {
        const SceneObject* p = popups[i].get();
        if (!p || !p->activeInHierarchy()) continue;
        if (const UIElement* e = clearAreas[i].get(); e && e->object().activeInHierarchy())
            return e;
    }
    return nullptr;
}

std::vector<UIRectF> around(const UIRectF& r, const UIRectF& hole) {
    // Clamping the hole to r keeps the strips inside r. A hole wholly outside collapses to no
    // area, and the strips then cover all of r.
    const Vec2 lo = glm::clamp(hole.min, r.min, r.min + r.size);
    const Vec2 hi = glm::clamp(hole.min + hole.size, r.min, r.min + r.size);
    const Vec2 end = r.min + r.size;
    std::vector<UIRectF> out;
    auto add = [&out](Vec2 a, Vec2 b) {
        if (b.x > a.x && b.y > a.y) out.push_back({a, b - a});
    };
    // The strips do not overlap, since a translucent shade drawn twice would look darker. For r of
    // 100x100 and a 40x50 hole at (20, 30) they are 100x30, 100x20, 20x50 and 40x50.
    add(r.min, {end.x, lo.y});           // above
    add({r.min.x, hi.y}, end);           // below
    add({r.min.x, lo.y}, {lo.x, hi.y});  // left
    add({hi.x, lo.y}, {end.x, hi.y});    // right
    return out;
}

void Dimmer::paint(UiPaint& p, const UIRectF& r) const {
    const float k = shown();
    if (k <= 0.0f || color.a <= 0.0f) return;
    const Vec4 shade = withAlpha(color, k);
    const UIElement* clear = clearArea();
    const Vec2 screen = p.area();
    if (!clear || screen.x <= 0.0f) {
        p.rect(r, shade);
        return;
    }
    const UIRectF hole = clear->screenRect(screen);
    for (const UIRectF& part : around(r, hole)) p.rect(part, shade);
    const float s = p.scale();
    p.ring(hole, withAlpha(frameColor, k), std::min(10.0f * s, hole.size.y * 0.5f),
           std::max(1.0f, 2.0f * s));
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(Dimmer) {
    registerElementFields(t);
    t.field("popups", &Dimmer::popups);
    t.field("clearAreas", &Dimmer::clearAreas);
    t.field("frameColor", &Dimmer::frameColor);
}
