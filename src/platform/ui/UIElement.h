#pragma once
// On-screen interface pieces are components on objects under a `Canvas`. Each element is laid
// out in the canvas' reference resolution: an anchor point (0..1 of the parent rectangle), a
// pivot (0..1 of its own size), an offset from the anchor and a size, all in reference pixels.
// The canvas scales the reference resolution to the real screen. An element may carry a second
// layout for portrait screens (a phone held upright), and may stretch over its parent instead.
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Canvas.h"

namespace brawler {

struct UIRectF {
    Vec2 min{0.0f};
    Vec2 size{0.0f};
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
    Vec2 center() const { return min + size * 0.5f; }
};

// Where an element sits in its parent: the four layout values of an element.
struct UILayout {
    using IsRecord = void;
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset{0.0f};
    Vec2 size{100.0f, 100.0f};
};

class InputField;
class UiPaint;

// How a control holds a pointer that went down on it.
enum class PointerGrab {
    Game,     // not at all: the press is the game's
    Control,  // the control follows the pointer until it is lifted
    Look,     // a look pad: the drag looks; a mouse button still reaches the game
    Blocked,  // the press ends here
};

struct PointerPress {
    Vec2 pos;
    Vec2 screen;
    InputField* focus = nullptr;  // a field that takes the keyboard focus sets itself here
};

class UIElement : public Component {
  public:
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset{0.0f};
    Vec2 size{100.0f, 100.0f};
    Vec4 color{1.0f};
    bool raycastTarget = true;  // takes pointer presses
    // On a portrait screen the element sits here instead (anchor, pivot, offset and size).
    std::optional<UILayout> portrait;
    // Covers the parent's rectangle whatever the layout says (a dimmer over the whole screen).
    bool stretch = false;

    // The layout in force on this screen.
    UILayout layoutFor(Vec2 screen) const;

    // Rectangle in screen pixels (origin top left, y down), laid out in the parent element's
    // rectangle or the canvas' screen area.
    // The object's local scale (x, y) and its parents' up to the canvas multiply its size, and
    // the parents' its offset, so a panel growing from nothing grows with what is on it.
    UIRectF screenRect(Vec2 screen) const;
    Vec2 layoutScale() const;
    Canvas* canvas() const;

    // Draws the element into r, its laid-out rectangle in screen pixels.
    virtual void paint(UiPaint&, const UIRectF&) const {}
    // The height in screen pixels of the text it draws in r at that canvas scale; 0 for none.
    virtual float textPixels(const UIRectF& /*r*/, float /*scale*/) const { return 0.0f; }

    // Controls (buttons, fields, sticks, look pads) take the presses that land on them and
    // follow the pointer that pressed them; screen is the screen size in pixels.
    virtual bool isControl() const { return false; }
    virtual PointerGrab pointerPressed(PointerPress&) { return PointerGrab::Game; }
    // lookDelta: the pointer's motion since the last call, scaled for looking.
    virtual void pointerDragged(Vec2 /*pos*/, Vec2 /*screen*/, Vec2 /*lookDelta*/) {}
    virtual void pointerReleased(Vec2 /*pos*/, Vec2 /*screen*/) {}
    virtual void pointerCancelled() {}

  private:
    UILayout layoutIn(const Canvas* c, Vec2 screen) const;
};

}  // namespace brawler
