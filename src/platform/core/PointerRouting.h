#pragma once
// Where pointer presses go before the game sees them: the on-screen interface takes the presses
// that land on its controls and keeps each such pointer captured until it is lifted. The ui
// facility implements it (PointerRouter); an input device hands its presses to it.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/core/Math.h"

namespace brawler {

// The game's own pointer buttons as a device holds them (0 attack, 1 jump, ...).
class GameButtons {
  public:
    virtual ~GameButtons() = default;
    virtual void hold(int button) = 0;
    virtual void unhold(int button) = 0;
};

class PointerRouting {
  public:
    using PointerId = std::pair<int, std::int64_t>;  // (device, button or finger id)

    struct Press {
        Vec2 pos;
        Vec2 screen;
        int gameButton = -1;       // what the press is in the game when no control takes it
        bool touch = false;        // a finger (a look pad then keeps it from the game)
        bool overControls = true;  // false while the mouse looks: the press goes to the game
    };

    virtual ~PointerRouting() = default;

    // A pointer went down: a control under it takes it, or it holds its game button.
    virtual void press(PointerId id, const Press& p, GameButtons& game) = 0;
    virtual bool captured(PointerId id) const = 0;
    // A captured pointer moved; lookScale scales what a look pad reads of the drag.
    virtual void drag(PointerId id, Vec2 pos, Vec2 screen, float lookScale) = 0;
    // A pointer was lifted: its control finishes (a button clicks if still under it).
    virtual void release(PointerId id, Vec2 pos, Vec2 screen, GameButtons& game) = 0;
    // Every capture ends without effect (the window lost the focus).
    virtual void cancelAll() = 0;
    // The mouse wheel turned by `notches` (away from the player is positive) with the pointer
    // at pos: a scrolling list under it scrolls.
    virtual void wheel(Vec2 /*pos*/, Vec2 /*screen*/, float /*notches*/) {}

    // Text entry: a focused field takes typed text, Backspace, and Enter or Escape to finish.
    // Called with true when a field takes the focus, false when none has it any more.
    std::function<void(bool on)> textEntry;
    // Start of a frame: a field that went inactive loses the focus.
    virtual void refreshFocus() = 0;
    virtual bool typing() const = 0;
    virtual void typeText(const std::string& utf8) = 0;
    virtual void eraseText() = 0;
    virtual void endTyping() = 0;
};

}  // namespace brawler
