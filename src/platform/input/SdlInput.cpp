/*
 * Turns SDL events into game input once per frame. handleEvent just queues; sample clears the look
 * axes, runs the queue through process in order of arrival, then writes mouse look and the sticks.
 * Mouse and finger presses pass through the routing, which reaches the game's buttons by way of
 * the Buttons adapter. Keys, controller buttons and routed pointers meet in hold counts, so a
 * button shared by several controls goes up when the last one lets go. Losing the window's focus
 * empties those counts.
 */
#include "platform/input/SdlInput.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/World.h"

namespace brawler {

namespace {

constexpr float kStickDeadZone = 0.18f;
constexpr float kPadLook = 1.5f;     // look axis units at full right stick
constexpr float kMouseLook = 0.12f;  // look axis units per pixel per 1/60 s frame
// The first half of a PointerId; it keeps mouse button 1 and a finger numbered 1 apart.
constexpr int kMouse = 0, kFinger = 1;

// Two scancodes may share a key, as Return and keypad Enter do; the hold counts keep Enter down
// until both are up.
std::optional<Key> keyForScancode(SDL_Scancode s) {
    static const std::pair<SDL_Scancode, Key> kKeys[] = {
        {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_AC_BACK, Key::Escape},
        {SDL_SCANCODE_RETURN, Key::Enter},
        {SDL_SCANCODE_KP_ENTER, Key::Enter},
        {SDL_SCANCODE_BACKSPACE, Key::Backspace},
        {SDL_SCANCODE_TAB, Key::Tab},
        {SDL_SCANCODE_UP, Key::Up},
        {SDL_SCANCODE_DOWN, Key::Down},
        {SDL_SCANCODE_LEFT, Key::Left},
        {SDL_SCANCODE_RIGHT, Key::Right},
        {SDL_SCANCODE_W, Key::W},
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_S, Key::S},
        {SDL_SCANCODE_D, Key::D},
        {SDL_SCANCODE_Q, Key::Q},
        {SDL_SCANCODE_E, Key::E},
        {SDL_SCANCODE_R, Key::R},
        {SDL_SCANCODE_F, Key::F},
        {SDL_SCANCODE_J, Key::J},
        {SDL_SCANCODE_K, Key::K},
        {SDL_SCANCODE_L, Key::L},
        {SDL_SCANCODE_F1, Key::F1},
        {SDL_SCANCODE_F2, Key::F2},
        {SDL_SCANCODE_F3, Key::F3},
        {SDL_SCANCODE_LSHIFT, Key::LeftShift},
    };
    for (const auto& [code, key] : kKeys)
        if (code == s) return key;
    return std::nullopt;
}

}  // namespace

std::optional<Key> keyFor(const SDL_Keysym& k) {
    if (auto key = keyForScancode(k.scancode)) return key;
    // A phone's back gesture comes as the AC Back key, which some systems send with no
    // scancode of its own.
    if (k.sym == SDLK_AC_BACK) return Key::Escape;
    return std::nullopt;
}

namespace {

// What a controller button does: a key, or a pointer button (attack 0, jump 1).
struct PadAction {
    std::optional<Key> key;
    // -1 is no pointer button. An action with neither part, as for unlisted buttons, does nothing
    // in padButton.
    int pointer = -1;
};

PadAction padAction(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return {std::nullopt, 0};
        case SDL_CONTROLLER_BUTTON_B:
            return {std::nullopt, 1};
        case SDL_CONTROLLER_BUTTON_X:
        case SDL_CONTROLLER_BUTTON_Y:
            return {Key::Space};
        case SDL_CONTROLLER_BUTTON_BACK:
            return {Key::Escape};
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return {Key::Up};
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return {Key::Down};
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return {Key::Left};
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return {Key::Right};
        default:
            return {};
    }
}

// Radial dead zone, rescaled so the stick still reaches 1 at the rim.
Vec2 deadZone(Vec2 v) {
    // A length of 0.59 becomes (0.59 - 0.18) / 0.82 = 0.5 in the same direction. The early return
    // also keeps a centred stick from dividing by zero, and the min holds corners, where the
    // length passes 1, to 1.
    const float len = glm::length(v);
    if (len < kStickDeadZone) return Vec2(0.0f);
    return v / len * std::min(1.0f, (len - kStickDeadZone) / (1.0f - kStickDeadZone));
}

}  // namespace

SdlInput::SdlInput(World& world, SDL_Window* window, PointerRouting& routing)
    : world_(world), window_(window), routing_(routing) {
    // SDL starts with text entry on; it belongs to a focused field only.
    SDL_StopTextInput();
    routing_.textEntry = [](bool on) { on ? SDL_StartTextInput() : SDL_StopTextInput(); };
    world_.input().addSource(this);
}

SdlInput::~SdlInput() {
    // The routing outlives this object, so the callback is taken back here; text entry is then
    // stopped directly below.
    routing_.textEntry = nullptr;
    world_.input().removeSource(this);
    // Relative mode belongs to SDL, not to this object, and would otherwise stay on after it is
    // gone.
    if (mouseLook_) SDL_SetRelativeMouseMode(SDL_FALSE);
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    SDL_StopTextInput();
}

void SdlInput::handleEvent(const SDL_Event& e) {
    queue_.push_back(e);
}

Vec2 SdlInput::screen() const {
    // The size used without a window. The max below keeps both sides at 1 or more.
    int w = 1280, h = 720;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
}

Vec2 SdlInput::mouseToPixels(int x, int y) const {
    int ww = 0, wh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    const Vec2 s = screen();
    // Mouse events count window points, while the interface works in drawing pixels. With a
    // 1280-point window drawn at 2560 pixels, x = 100 becomes 200. Without a usable window size
    // the factor is 1.
    const Vec2 k =
        ww > 0 && wh > 0 ? s / Vec2(static_cast<float>(ww), static_cast<float>(wh)) : Vec2(1.0f);
    return Vec2(static_cast<float>(x), static_cast<float>(y)) * k;
}

void SdlInput::setMouseLook(bool on) {
    if (on == mouseLook_) return;
    mouseLook_ = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void SdlInput::holdKey(Key k, Input& in) {
    // The game hears of the first hold alone. With Space down on the keyboard and X on a
    // controller the count is 2; letting one go leaves 1, and the key stays held.
    if (keyHolds_[static_cast<std::size_t>(k)]++ == 0) in.press(k);
}
void SdlInput::unholdKey(Key k, Input& in) {
    int& n = keyHolds_[static_cast<std::size_t>(k)];
    // A release without a counted press, such as a key pressed while typing or already let go by
    // releaseAll, is ignored, so the count cannot go negative.
    if (n > 0 && --n == 0) in.release(k);
}
void SdlInput::holdPointer(int b, Input& in) {
    if (b >= 0 && b < Input::kPointerButtons && pointerHolds_[static_cast<std::size_t>(b)]++ == 0)
        in.pressPointer(b);
}
void SdlInput::unholdPointer(int b, Input& in) {
    if (b < 0 || b >= Input::kPointerButtons) return;
    int& n = pointerHolds_[static_cast<std::size_t>(b)];
    if (n > 0 && --n == 0) in.releasePointer(b);
}

void SdlInput::sample(double time, Input& in) {
    // The first frame, or a clock that has not advanced, counts as 1/60 s.
    const double dt = lastTime_ >= 0.0 && time > lastTime_ ? time - lastTime_ : 1.0 / 60.0;
    lastTime_ = time;
    routing_.refreshFocus();
    // Our look contributions are rewritten below; zero them first so a look pad's drag (which
    // adds to the axis' current value) does not count last frame's mouse motion again.
    in.setAxisContribution("mouse", "Look X", 0.0f);
    in.setAxisContribution("mouse", "Look Y", 0.0f);
    in.setAxisContribution("gamepad", "Look X", 0.0f);
    in.setAxisContribution("gamepad", "Look Y", 0.0f);
    mouseDelta_ = Vec2(0.0f);
    std::vector<SDL_Event> events;
    // The swap empties the queue before an event runs, so one queued during processing waits for
    // the next frame and cannot upset the loop.
    events.swap(queue_);
    for (const SDL_Event& e : events) process(e, in);
    // Pixels become a speed, so look does not depend on the frame rate: at sensitivity 1, 10
    // pixels in 1/60 s give 10 * 0.12 = 1.2, and 20 pixels in 1/30 s give 20 * 0.12 / 2 = 1.2 too.
    const float frames = static_cast<float>(std::max(dt, 1e-4) * 60.0);
    const Vec2 look = mouseDelta_ * (kMouseLook * lookSensitivity / frames);
    in.setAxisContribution("mouse", "Look X", look.x);
    in.setAxisContribution("mouse", "Look Y", -look.y);
    // Comes after the events, so stick moves and unplugged controllers count in this same frame.
    applySticks(in);
}

namespace {
// The device an event comes from, for the help that names its controls; none for the rest.
std::optional<InputDevice> deviceOf(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEWHEEL:
            return InputDevice::KeyboardMouse;
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports touches as mouse events; counting those would turn the device from
            // touch back to mouse.
            if (e.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            return InputDevice::KeyboardMouse;
        case SDL_FINGERDOWN:
            return InputDevice::Touch;
        case SDL_CONTROLLERBUTTONDOWN:
            return InputDevice::Gamepad;
        case SDL_CONTROLLERAXISMOTION:
            // A stick pushed well over, not the drift of one left alone.
            if (std::abs(e.caxis.value) > 16000) return InputDevice::Gamepad;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}
}  // namespace

void SdlInput::process(const SDL_Event& e, Input& in) {
    if (const std::optional<InputDevice> d = deviceOf(e)) in.setLastDevice(*d);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(e.key, in);
            break;
        case SDL_TEXTINPUT:
            routing_.typeText(e.text.text);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouseButton(e.button, in);
            break;
        case SDL_MOUSEMOTION:
            mouseMotion(e.motion, in);
            break;
        case SDL_MOUSEWHEEL:
            mouseWheel(e.wheel);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            finger(e.tfinger, in);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            padAdded(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            padRemoved(e.cdevice.which);
            break;
        case SDL_CONTROLLERAXISMOTION:
            padAxis(e.caxis);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            padButton(e.cbutton, e.type == SDL_CONTROLLERBUTTONDOWN, in);
            break;
        case SDL_WINDOWEVENT:
            // Keys released while another window had the focus would stay held otherwise.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll(in);
            break;
        default:
            break;
    }
}

void SdlInput::key(const SDL_KeyboardEvent& e, Input& in) {
    const auto k = keyFor(e.keysym);
    // Releases are handled before the typing check, so a key held when a field took the focus
    // still comes up.
    if (e.type == SDL_KEYUP) {
        if (k) unholdKey(*k, in);
        return;
    }
    // The characters arrive apart from this, as SDL_TEXTINPUT. Repeats are let through here, so a
    // held Backspace goes on erasing.
    if (routing_.typing()) {
        // While a field has the focus the keyboard types; the fighter stands still.
        if (k == Key::Backspace)
            routing_.eraseText();
        else if (k == Key::Enter || k == Key::Escape)
            routing_.endTyping();
        return;
    }
    // A held key sends many presses but one release; counting the repeats would leave it stuck
    // down.
    if (!k || e.repeat) return;
    if (*k == Key::Tab) setMouseLook(!mouseLook_);
    holdKey(*k, in);
}

void SdlInput::mouseButton(const SDL_MouseButtonEvent& e, Input& in) {
    // finger already handles the touch behind this event, so taking it here would press twice.
    if (e.which == SDL_TOUCH_MOUSEID) return;
    const int b = e.button == SDL_BUTTON_LEFT ? 0 : e.button == SDL_BUTTON_RIGHT ? 1 : 2;
    const Vec2 pos = mouseToPixels(e.x, e.y);
    if (e.button == SDL_BUTTON_MIDDLE) middleLook_ = e.type == SDL_MOUSEBUTTONDOWN;
    if (e.type == SDL_MOUSEBUTTONDOWN)
        pointerDown({kMouse, b}, pos, b, false, in);
    else
        pointerUp({kMouse, b}, pos, in);
}

void SdlInput::mouseMotion(const SDL_MouseMotionEvent& e, Input& in) {
    if (e.which == SDL_TOUCH_MOUSEID) return;
    // Several motions may come in one frame; they add up here and sample turns the sum into look.
    if (mouseLook_ || middleLook_)
        mouseDelta_ += Vec2(static_cast<float>(e.xrel), static_cast<float>(e.yrel));
    // With the mouse captured there is no cursor to follow, so the pointer position stays where it
    // was.
    if (mouseLook_) return;
    const Vec2 pos = mouseToPixels(e.x, e.y);
    in.setPointerPosition(pos);
    // Each button is a pointer of its own, so a drag goes to the ones whose press the routing
    // captured.
    for (int b = 0; b < 3; ++b)
        if (routing_.captured({kMouse, b})) pointerMove({kMouse, b}, pos, in);
}

// The wheel scrolls the list under the pointer; while the mouse looks there is no pointer.
void SdlInput::mouseWheel(const SDL_MouseWheelEvent& e) {
    if (e.which == SDL_TOUCH_MOUSEID || mouseLook_) return;
    // Smooth wheels and trackpads report parts of a notch, such as 0.25, in preciseY; the whole
    // number serves when that is zero. A flipped wheel is turned back so that both kinds scroll
    // the same way.
    float notches = e.preciseY != 0.0f ? e.preciseY : static_cast<float>(e.y);
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    if (notches != 0.0f) routing_.wheel(mouseToPixels(e.mouseX, e.mouseY), screen(), notches);
}

void SdlInput::finger(const SDL_TouchFingerEvent& e, Input& in) {
    // SDL gives finger positions as 0 to 1 of the window: x = 0.5 on a 1280-pixel screen is 640.
    const Vec2 pos = Vec2(e.x, e.y) * screen();
    const PointerId id{kFinger, static_cast<std::int64_t>(e.fingerId)};
    if (e.type == SDL_FINGERDOWN)
        pointerDown(id, pos, 0, true, in);
    else if (e.type == SDL_FINGERUP)
        pointerUp(id, pos, in);
    else
        pointerMove(id, pos, in);
}

void SdlInput::padAdded(int deviceIndex) {
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    // The added event carries a device index, but later events carry the instance id, so the map
    // is keyed by that.
    const SDL_JoystickID jid = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    // A controller may be announced twice. SDL counts its opens, so this close gives back the
    // extra one and leaves the first in use.
    if (pads_.count(jid))
        SDL_GameControllerClose(c);
    else
        pads_[jid].controller = c;
}

void SdlInput::padRemoved(SDL_JoystickID id) {
    if (auto it = pads_.find(id); it != pads_.end()) {
        SDL_GameControllerClose(it->second.controller);
        pads_.erase(it);
    }
}

void SdlInput::padAxis(const SDL_ControllerAxisEvent& e) {
    // Axes 0 to 3 are the two sticks; the triggers come after them and are dropped. The raw range
    // reaches -32768, which would fall just below -1 without the max.
    if (auto it = pads_.find(e.which); it != pads_.end() && e.axis < 4)
        it->second.sticks[e.axis] = std::max(-1.0f, static_cast<float>(e.value) / 32767.0f);
}

void SdlInput::pointerDown(PointerId id, Vec2 pos, int gameButton, bool touch, Input& in) {
    in.setPointerPosition(pos);
    Buttons game(*this, in);
    // The last value is false just for a mouse press during mouse look, when no cursor is shown to
    // aim at the interface. The adapter is a local, good for this call alone.
    routing_.press(id, {pos, screen(), gameButton, touch, !mouseLook_ || touch}, game);
}

void SdlInput::pointerMove(PointerId id, Vec2 pos, Input& in) {
    const bool captured = routing_.captured(id);
    // A finger sets the position even when not captured; mouseMotion has already done so for the
    // mouse.
    if (id.first == kFinger || captured) in.setPointerPosition(pos);
    if (captured) routing_.drag(id, pos, screen(), lookSensitivity);
}

void SdlInput::pointerUp(PointerId id, Vec2 pos, Input& in) {
    Buttons game(*this, in);
    routing_.release(id, pos, screen(), game);
}

void SdlInput::padButton(const SDL_ControllerButtonEvent& e, bool down, Input& in) {
    // Controller buttons skip the routing and go straight to the hold counts.
    const PadAction a = padAction(e.button);
    if (a.key) down ? holdKey(*a.key, in) : unholdKey(*a.key, in);
    if (a.pointer >= 0) down ? holdPointer(a.pointer, in) : unholdPointer(a.pointer, in);
}

void SdlInput::applySticks(Input& in) {
    // Controllers add up: two sticks pushed fully right give 2, which is clamped to 1 for moving,
    // while look keeps the sum.
    Vec2 move{0.0f}, look{0.0f};
    for (const auto& [id, pad] : pads_) {
        move += deadZone({pad.sticks[0], pad.sticks[1]});
        look += deadZone({pad.sticks[2], pad.sticks[3]});
    }
    // SDL's stick y grows downwards; pushing up is forward and looking up.
    in.setAxisContribution("gamepad", "Horizontal", glm::clamp(move.x, -1.0f, 1.0f));
    in.setAxisContribution("gamepad", "Vertical", glm::clamp(-move.y, -1.0f, 1.0f));
    in.setAxisContribution("gamepad", "Look X", look.x * kPadLook * lookSensitivity);
    in.setAxisContribution("gamepad", "Look Y", -look.y * kPadLook * lookSensitivity);
}

void SdlInput::releaseAll(Input& in) {
    // Counts are zeroed as well as released, so a release event that comes later finds nothing to
    // undo.
    for (std::size_t k = 0; k < keyHolds_.size(); ++k)
        if (keyHolds_[k] > 0) keyHolds_[k] = 0, in.release(static_cast<Key>(k));
    for (std::size_t b = 0; b < pointerHolds_.size(); ++b)
        if (pointerHolds_[b] > 0) pointerHolds_[b] = 0, in.releasePointer(static_cast<int>(b));
    // cancelAll is given no game buttons to let go, so the pointer holds have to be cleared by the
    // loop above.
    routing_.cancelAll();
    middleLook_ = false;
}

}  // namespace brawler
