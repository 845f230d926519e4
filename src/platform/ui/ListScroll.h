#pragma once
// Scrolling a list (a VerticalLayoutGroup) with the mouse wheel and by dragging it, as its scroll
// buttons do: one notch of the wheel moves it by one row (a row's height and the spacing), and a
// drag moves the rows with the pointer. A drag that starts on a row's button becomes a scroll
// once the pointer has travelled kDragStart reference pixels up or down; the button then lets go
// without clicking.
#include "platform/ui/UIElement.h"

namespace brawler {

class Scene;
class VerticalLayoutGroup;

struct ListScroll {
    static constexpr float kDragStart = 12.0f;  // reference pixels

    // The list an element lies in (the element itself when it is one), or null.
    static VerticalLayoutGroup* around(UIElement& e);
    // The list under a point (screen pixels): the topmost element drawn there decides, so a
    // popup over a list keeps the wheel to itself.
    static VerticalLayoutGroup* at(const Scene& scene, Vec2 pos, Vec2 screen);
    // One row and the spacing after it, in the list's reference pixels (0 with no rows).
    static float rowStep(const VerticalLayoutGroup& list);
    // notches > 0 is the wheel turned away from the player: back towards the first rows.
    static void wheel(VerticalLayoutGroup& list, float notches);
    // The pointer moved by dy screen pixels (down is positive): the rows follow it.
    static void drag(VerticalLayoutGroup& list, float dy, Vec2 screen);
    // Screen pixels per reference pixel of the list.
    static float pixelsPerUnit(const VerticalLayoutGroup& list, Vec2 screen);
};

}  // namespace brawler
