#pragma once
// Shades what lies behind a popup. While any of `popups` shows, the dimmer darkens its whole
// rectangle (give it one that covers the screen) by as much of its colour as the popup has grown
// (so it fades in and out with the popup's scale) and takes the presses that land on it, so
// nothing behind a popup is pressed by mistake. `clearAreas[i]`, where there is one, stays
// undimmed while `popups[i]` shows, framed by a thin outline in `frameColor`: a window onto what
// the popup changes (the fighter a skin is tried on). A clear area is an element of its own
// anywhere on the canvas (it may draw nothing), so it can sit over the middle of the screen
// however the popup itself is anchored.
#include <vector>

#include "platform/ui/UIElement.h"

namespace brawler {

class Dimmer : public UIElement {
  public:
    std::vector<Ref<SceneObject>> popups;
    std::vector<Ref<UIElement>> clearAreas;
    Vec4 frameColor{0.75f, 0.85f, 1.0f, 0.5f};

    Dimmer() {
        color = {0.02f, 0.02f, 0.05f, 0.6f};
        raycastTarget = false;
    }

    // 0 with no popup shown, 1 with one fully grown.
    float shown() const;
    // The clear area of the first popup shown that has one, if any.
    const UIElement* clearArea() const;

    void onLateUpdate() override { raycastTarget = shown() > 0.0f; }
    void paint(UiPaint& p, const UIRectF& r) const override;
    bool isControl() const override { return true; }
    PointerGrab pointerPressed(PointerPress&) override { return PointerGrab::Blocked; }
};

// r with the hole cut out: up to four rectangles (above, below, left of and right of it).
std::vector<UIRectF> around(const UIRectF& r, const UIRectF& hole);

}  // namespace brawler
