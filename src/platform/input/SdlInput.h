#pragma once
// Live input from SDL events: keyboard, mouse, touch (several fingers at once), game
// controllers and text entry. Pointer presses go to the on-screen interface first (through the
// pointer routing it is given, see PointerRouter); what it leaves reaches the game.
// Tab captures the mouse for looking (as does holding the middle button); a controller's left
// stick moves, its right stick looks, A attacks (pointer 0), B jumps (pointer 1), X or Y is the
// skill (Space), Back is Escape. A phone's back gesture (AC Back) is Escape too. The mouse wheel
// scrolls the list under the pointer.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/core/Input.h"
#include "platform/core/Math.h"
#include "platform/core/PointerRouting.h"

namespace brawler {

class World;

// The game's key for an SDL key, if it has one.
std::optional<Key> keyFor(const SDL_Keysym& k);

class SdlInput : public InputSource {
  public:
    // window: the game's window (its size maps mouse points to drawing pixels); may be null.
    // routing: where presses go before the game (the on-screen interface); it outlives this.
    SdlInput(World& world, SDL_Window* window, PointerRouting& routing);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Queues an event; it takes effect in the next frame's input step.
    void handleEvent(const SDL_Event& e);
    void sample(double time, Input& input) override;

    float lookSensitivity = 1.0f;  // the player's setting; scales every look source
    bool mouseLook() const { return mouseLook_; }
    void setMouseLook(bool on);

  private:
    using PointerId = PointerRouting::PointerId;  // (0 mouse / 1 finger, button or finger id)
    struct Pad {
        SDL_GameController* controller = nullptr;
        std::array<float, 4> sticks{};  // left x, left y, right x, right y
    };

    // Holds the game's pointer buttons for the routing, counted with the controller's.
    struct Buttons : GameButtons {
        SdlInput& self;
        Input& in;
        Buttons(SdlInput& s, Input& i) : self(s), in(i) {}
        void hold(int b) override { self.holdPointer(b, in); }
        void unhold(int b) override { self.unholdPointer(b, in); }
    };

    void process(const SDL_Event& e, Input& in);
    void key(const SDL_KeyboardEvent& e, Input& in);
    void mouseButton(const SDL_MouseButtonEvent& e, Input& in);
    void mouseMotion(const SDL_MouseMotionEvent& e, Input& in);
    void mouseWheel(const SDL_MouseWheelEvent& e);
    void finger(const SDL_TouchFingerEvent& e, Input& in);
    void padAdded(int deviceIndex);
    void padRemoved(SDL_JoystickID id);
    void padAxis(const SDL_ControllerAxisEvent& e);
    void pointerDown(PointerId id, Vec2 pos, int gameButton, bool touch, Input& in);
    void pointerMove(PointerId id, Vec2 pos, Input& in);
    void pointerUp(PointerId id, Vec2 pos, Input& in);
    void padButton(const SDL_ControllerButtonEvent& e, bool down, Input& in);
    void applySticks(Input& in);
    void releaseAll(Input& in);
    Vec2 screen() const;
    Vec2 mouseToPixels(int x, int y) const;

    void holdKey(Key k, Input& in);
    void unholdKey(Key k, Input& in);
    void holdPointer(int b, Input& in);
    void unholdPointer(int b, Input& in);

    World& world_;
    SDL_Window* window_;
    PointerRouting& routing_;
    std::vector<SDL_Event> queue_;
    std::map<SDL_JoystickID, Pad> pads_;
    std::array<int, static_cast<std::size_t>(Key::Count)> keyHolds_{};
    std::array<int, Input::kPointerButtons> pointerHolds_{};
    bool mouseLook_ = false;
    bool middleLook_ = false;
    Vec2 mouseDelta_{0.0f};
    double lastTime_ = -1.0;
};

}  // namespace brawler
