#pragma once
// Routes pointer presses to the on-screen interface first:
//  - a Button takes the press and clicks when it is released over it; the game never sees it;
//  - a VirtualJoystick follows the pointer while it is held;
//  - a LookControl turns the drag into "Look X" / "Look Y" (a mouse press there still reaches
//    the game, a finger does not: on a phone the pad is for looking only);
//  - an InputField takes the focus; typed text, Backspace and Enter then go to it, not the game.
//  - a press on a scrolling list, or on a button in one, drags the list once it travels up or
//    down (ListScroll); the mouse wheel scrolls the list under the pointer.
// Any other press is the game's.
#include <map>

#include "platform/core/Handle.h"
#include "platform/core/PointerRouting.h"
#include "platform/ui/UIElement.h"

namespace brawler {

class World;
class VerticalLayoutGroup;

class PointerRouter : public PointerRouting {
  public:
    explicit PointerRouter(World& world) : world_(world) {}

    void press(PointerId id, const Press& p, GameButtons& game) override;
    bool captured(PointerId id) const override { return captures_.count(id) > 0; }
    void drag(PointerId id, Vec2 pos, Vec2 screen, float lookScale) override;
    void release(PointerId id, Vec2 pos, Vec2 screen, GameButtons& game) override;
    void cancelAll() override;
    void wheel(Vec2 pos, Vec2 screen, float notches) override;

    void refreshFocus() override;
    bool typing() const override { return focusedField() != nullptr; }
    void typeText(const std::string& utf8) override;
    void eraseText() override;
    void endTyping() override { focus(nullptr); }

    InputField* focusedField() const;

  private:
    struct Capture {
        PointerGrab grab = PointerGrab::Game;
        Ref<UIElement> target;
        Vec2 last{0.0f};
        int gameButton = -1;            // pointer button held in the game, -1 none
        Ref<VerticalLayoutGroup> list;  // the list the press may drag
        float travel = 0.0f;            // screen pixels up or down since the press
        bool scrolling = false;         // the drag moves the list now, not the control
    };
    void dragList(Capture& cap, float dy, Vec2 screen);
    Capture grab(UIElement* hit, const Press& p);
    void focus(InputField* field);

    World& world_;
    std::map<PointerId, Capture> captures_;
    Ref<UIElement> focus_;
};

}  // namespace brawler
