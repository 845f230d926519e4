/*
 * Turns an element's layout values into a rectangle in screen pixels. screenRect recurses through
 * the nearest ancestor element until none is left, where the whole screen serves as parent.
 * Nothing is cached, so each call walks the hierarchy again.
 */
#include "platform/ui/UIElement.h"

#include "platform/core/Register.h"
#include "platform/core/SceneObject.h"

namespace brawler {

Canvas* UIElement::canvas() const {
    return object().getComponentInParent<Canvas>();
}

namespace {
// Local scales (x, y) multiplied from `from` up to the canvas' object (not included): a panel
// that grows from nothing grows with everything on it.
Vec2 scaleUp(const SceneObject* from, const Canvas* c) {
    Vec2 k(1.0f);
    // Without a canvas the walk runs on to the root object.
    for (const SceneObject* o = from; o && (!c || o != &c->object()); o = o->parent())
        k *= Vec2(o->transform().localScale());
    return k;
}
}  // namespace

Vec2 UIElement::layoutScale() const {
    return scaleUp(&object(), canvas());
}

UILayout UIElement::layoutFor(Vec2 screen) const {
    return layoutIn(canvas(), screen);
}

UILayout UIElement::layoutIn(const Canvas* c, Vec2 screen) const {
    // An element outside a canvas keeps its normal layout, even when `portrait` is set.
    if (portrait && c && c->portraitFor(screen)) return *portrait;
    return {anchor, pivot, offset, size};
}

UIRectF UIElement::screenRect(Vec2 screen) const {
    const Canvas* c = canvas();
    const float scale = c ? c->scaleFor(screen) : 1.0f;
    const Vec2 above = scaleUp(object().parent(), c);
    const Vec2 own = above * Vec2(transform().localScale());
    UIRectF parent{{0.0f, 0.0f}, screen};
    // Objects without an element are passed over here, though their scale still counts in `above`.
    for (SceneObject* p = object().parent(); p; p = p->parent()) {
        if (auto* e = p->getComponent<UIElement>()) {
            parent = e->screenRect(screen);
            break;
        }
    }
    // Returns before the element's own scale is applied, so that scale has no effect on a
    // stretched element.
    if (stretch) return parent;
    const UILayout l = layoutIn(c, screen);
    const Vec2 s = l.size * scale * own;
    const Vec2 anchorPoint = parent.min + parent.size * l.anchor;
    // With parent x 0 to 800, anchor and pivot 0.5, size 100, no offset, canvas scale 2 and local
    // scales 1, the left edge is 400 - 200 * 0.5 = 300.
    return {anchorPoint + l.offset * scale * above - s * l.pivot, s};
}

}  // namespace brawler

using namespace brawler;
BRAWLER_RECORD(UILayout, "UILayout") {
    t.field("anchor", &UILayout::anchor);
    t.field("pivot", &UILayout::pivot);
    t.field("offset", &UILayout::offset);
    t.field("size", &UILayout::size);
}
