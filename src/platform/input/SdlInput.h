#pragma once
// Live input from SDL events: keyboard, mouse, touch (several fingers at once), game
// controllers and text entry. Pointer presses go to the on-screen interface first:
//  - a Button takes the press and clicks when it is released over it; the game never sees it;
//  - a VirtualJoystick follows the pointer while it is held;
//  - a LookControl turns the drag into "Look X" / "Look Y" (a mouse press there still reaches
//    the game, a finger does not: on a phone the pad is for looking only);
//  - an InputField takes focus; typed text, Backspace and Enter then go to it, not the game.
// Tab captures the mouse for looking (as does holding the middle button); a controller's left
// stick moves, its right stick looks, A attacks (pointer 0), B jumps (pointer 1), X or Y is the
// skill (Space), Back is Escape.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/input/Input.h"

namespace brawler {

class World;
class UIElement;
class InputField;

class SdlInput : public InputSource {
  public:
    // window: the game's window (its size maps mouse points to drawing pixels); may be null.
    SdlInput(World& world, SDL_Window* window);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Queues an event; it takes effect in the next frame's input step.
    void handleEvent(const SDL_Event& e);
    void sample(double time, Input& input) override;

    float lookSensitivity = 1.0f;  // the player's setting; scales every look source
    bool mouseLook() const { return mouseLook_; }
    void setMouseLook(bool on);
    InputField* focusedField() const;

  private:
    enum class Grab { Game, Button, Joystick, Look, Blocked };
    struct Capture {
        Grab grab = Grab::Game;
        Ref<UIElement> target;
        Vec2 last{0.0f};
        int gameButton = -1;  // pointer button held in the game, -1 none
    };
    using PointerId = std::pair<int, std::int64_t>;  // (0 mouse / 1 finger, button or finger id)
    struct Pad {
        SDL_GameController* controller = nullptr;
        std::array<float, 4> sticks{};  // left x, left y, right x, right y
    };

    void process(const SDL_Event& e, Input& in);
    void key(const SDL_KeyboardEvent& e, Input& in);
    void pointerDown(PointerId id, Vec2 pos, int gameButton, bool touch, Input& in);
    void pointerMove(PointerId id, Vec2 pos, Input& in);
    void pointerUp(PointerId id, Vec2 pos, Input& in);
    void padButton(const SDL_ControllerButtonEvent& e, bool down, Input& in);
    void applySticks(Input& in);
    void releaseAll(Input& in);
    void focus(InputField* field);
    UIElement* controlAt(Vec2 pos) const;
    Vec2 screen() const;
    Vec2 mouseToPixels(int x, int y) const;

    void holdKey(Key k, Input& in);
    void unholdKey(Key k, Input& in);
    void holdPointer(int b, Input& in);
    void unholdPointer(int b, Input& in);

    World& world_;
    SDL_Window* window_;
    std::vector<SDL_Event> queue_;
    std::map<PointerId, Capture> captures_;
    std::map<SDL_JoystickID, Pad> pads_;
    std::array<int, static_cast<std::size_t>(Key::Count)> keyHolds_{};
    std::array<int, Input::kPointerButtons> pointerHolds_{};
    Ref<UIElement> focus_;
    bool mouseLook_ = false;
    bool middleLook_ = false;
    Vec2 mouseDelta_{0.0f};
    double lastTime_ = -1.0;
};

}  // namespace brawler
