/*
 * Finds the list that a press or the wheel should move, and turns notches and screen pixels into
 * the list's own units for ScrollBy. It keeps no state; the pointer router remembers which list a
 * drag belongs to.
 */
#include "platform/ui/ListScroll.h"

#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/ui/UiTree.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace brawler {

VerticalLayoutGroup* ListScroll::around(UIElement& e) {
    const Canvas* canvas = e.canvas();
    for (SceneObject* o = &e.object(); o; o = o->parent()) {
        // A disabled list is passed over, and the walk goes on to a list further out. It ends
        // after the canvas's own object.
        if (auto* list = o->getComponent<VerticalLayoutGroup>(); list && list->enabled())
            return list;
        if (canvas && o == &canvas->object()) break;
    }
    return nullptr;
}

VerticalLayoutGroup* ListScroll::at(const Scene& scene, Vec2 pos, Vec2 screen) {
    std::vector<UIElement*> drawn;
    for (Canvas* c : screenCanvases(scene))
        forEachElement(*c, [&](UIElement& e) { drawn.push_back(&e); });
    // Elements were collected in drawing order, so going backwards meets the topmost first. The
    // first match ends the search even when it lies in no list.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        UIElement* e = *it;
        // A list takes the wheel over its gaps too, though it takes no presses of its own.
        const bool list = dynamic_cast<VerticalLayoutGroup*>(e) != nullptr;
        if ((e->raycastTarget || list) && e->screenRect(screen).contains(pos)) return around(*e);
    }
    return nullptr;
}

float ListScroll::rowStep(const VerticalLayoutGroup& list) {
    // The first row that is not being removed stands for all of them: a height of 80 with spacing
    // 10 makes a step of 90.
    for (SceneObject* c : list.object().children())
        if (const auto* e = c->getComponent<UIElement>(); e && !c->pendingRemoval())
            return e->size.y + list.spacing;
    return 0.0f;
}

void ListScroll::wheel(VerticalLayoutGroup& list, float notches) {
    list.ScrollBy(-notches * rowStep(list));
}

float ListScroll::pixelsPerUnit(const VerticalLayoutGroup& list, Vec2 screen) {
    const Canvas* c = list.canvas();
    const float k = (c ? c->scaleFor(screen) : 1.0f) * list.layoutScale().y;
    // A list scaled down to almost nothing would make drag divide by about zero, so it counts as
    // 1.
    return k > 1e-4f ? k : 1.0f;
}

void ListScroll::drag(VerticalLayoutGroup& list, float dy, Vec2 screen) {
    // At 1.5 pixels per unit, a drag of 30 pixels down scrolls by -20, towards the first rows.
    list.ScrollBy(-dy / pixelsPerUnit(list, screen));
}

}  // namespace brawler
