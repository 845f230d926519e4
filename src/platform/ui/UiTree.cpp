/*
 * Flattens the screen canvases into drawing order and answers a press by reading that order
 * backwards. controlAt collects elements through forEachElement, takes the last one drawn that
 * accepts raycasts and contains the point, and passes it to controlFor, which climbs the parents.
 * Nothing is cached, so a query walks the scene afresh.
 */
#include "platform/ui/UiTree.h"

#include <algorithm>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace brawler {

namespace {

void walk(SceneObject& o, Canvas& canvas, const std::function<void(UIElement&)>& f) {
    for (const auto& comp : o.components())
        if (auto* e = dynamic_cast<UIElement*>(comp.get()); e && e->enabled()) f(*e);
    for (SceneObject* ch : o.children()) {
        if (!ch->activeInHierarchy()) continue;
        // Drops the whole branch under a nested canvas, so its elements are not collected a second
        // time when screenCanvases lists that canvas too.
        if (auto* inner = ch->getComponent<Canvas>(); inner && inner != &canvas) continue;
        walk(*ch, canvas, f);
    }
}

UIElement* controlOn(SceneObject& o) {
    for (const auto& c : o.components())
        if (auto* e = dynamic_cast<UIElement*>(c.get()); e && e->isControl() && e->enabled())
            return e;
    return nullptr;
}

// The control at or above an element, up to its canvas.
UIElement* controlFor(UIElement& e) {
    const Canvas* canvas = e.canvas();
    for (SceneObject* o = &e.object(); o; o = o->parent()) {
        if (UIElement* c = controlOn(*o)) return c;
        // Tested after controlOn, so a control on the canvas' own object still counts while
        // anything above it does not.
        if (canvas && o == &canvas->object()) break;
    }
    return nullptr;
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

UIElement* controlAt(const Scene& scene, Vec2 pos, Vec2 screen) {
    std::vector<UIElement*> drawn;
    for (Canvas* c : screenCanvases(scene))
        forEachElement(*c, [&](UIElement& e) { drawn.push_back(&e); });
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        UIElement* e = *it;
        // The first hit ends the search even when controlFor returns null, so a plain panel that
        // is a raycast target blocks the buttons drawn beneath it.
        if (e->raycastTarget && e->screenRect(screen).contains(pos)) return controlFor(*e);
    }
    return nullptr;
}

}  // namespace brawler
