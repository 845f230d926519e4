#pragma once
#include "platform/data/EventHook.h"
#include "platform/ui/Clickable.h"
#include "platform/ui/UIElement.h"

namespace brawler {

// A button: a click runs `onClick` (bound operations from the data file, then listeners added
// by code) while it is interactable, active and enabled.
class Button : public UIElement, public Clickable {
  public:
    bool interactable = true;
    EventHook onClick;
    std::string label;  // shown when the button has no child text label

    bool click() override;
    void addListener(std::function<void()> fn) { onClick.addListener(std::move(fn)); }
    void SetInteractable(bool on) { interactable = on; }
    // Drawing state: held by a pointer right now.
    bool pressed = false;

    void paint(UiPaint& p, const UIRectF& r) const override;
    // The label's size: in proportion to the face, up to a readable cap.
    float textPixels(const UIRectF& r, float scale) const override;
    bool isControl() const override { return true; }
    PointerGrab pointerPressed(PointerPress& p) override;
    void pointerDragged(Vec2 pos, Vec2 screen, Vec2 lookDelta) override;
    void pointerReleased(Vec2 pos, Vec2 screen) override;
    void pointerCancelled() override { pressed = false; }

  private:
    Vec4 faceColor(const UIRectF& r, Vec2 pointer) const;
};

}  // namespace brawler
