#pragma once
#include "platform/ui/UIElement.h"

namespace brawler {

// The on-screen stick: a pointer held on it deflects the handle; the deflection is a vector
// of length at most 1, zero when released.
class VirtualJoystick : public UIElement {
  public:
    float handleRange = 0.5f;  // how far the handle travels, as a fraction of the size
    float deadZone = 0.0f;
    float horizontal = 0.0f;
    float vertical = 0.0f;

    float Horizontal() const { return horizontal; }
    float Vertical() const { return vertical; }
    void setDeflection(Vec2 d);
    void SetHorizontal(float h) { setDeflection({h, vertical}); }
    void SetVertical(float v) { setDeflection({horizontal, v}); }
    void Release() { setDeflection({0.0f, 0.0f}); }

    // Live pointer, in screen pixels (y down): up on screen is positive vertical.
    void pointerAt(Vec2 screenPoint, Vec2 screen);
    bool held = false;

    void paint(UiPaint& p, const UIRectF& r) const override;
    bool isControl() const override { return true; }
    PointerGrab pointerPressed(PointerPress& p) override;
    void pointerDragged(Vec2 pos, Vec2 screen, Vec2) override { pointerAt(pos, screen); }
    void pointerReleased(Vec2, Vec2) override { pointerCancelled(); }
    void pointerCancelled() override {
        held = false;
        Release();
    }
};

}  // namespace brawler
