#include "platform/input/SdlInput.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/render/UiPainter.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/VirtualJoystick.h"

namespace brawler {

namespace {

constexpr float kStickDeadZone = 0.18f;
constexpr float kPadLook = 1.5f;     // look axis units at full right stick
constexpr float kMouseLook = 0.12f;  // look axis units per pixel per 1/60 s frame
constexpr int kMouse = 0, kFinger = 1;

std::optional<Key> keyFor(SDL_Scancode s) {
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

// What a controller button does: a key, or a pointer button (attack 0, jump 1).
struct PadAction {
    std::optional<Key> key;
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
    const float len = glm::length(v);
    if (len < kStickDeadZone) return Vec2(0.0f);
    return v / len * std::min(1.0f, (len - kStickDeadZone) / (1.0f - kStickDeadZone));
}

template <class T>
T* controlOn(SceneObject& o) {
    for (const auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) return t;
    return nullptr;
}

}  // namespace

SdlInput::SdlInput(World& world, SDL_Window* window) : world_(world), window_(window) {
    // SDL starts with text entry on; it belongs to a focused field only.
    SDL_StopTextInput();
    world_.input().addSource(this);
}

SdlInput::~SdlInput() {
    world_.input().removeSource(this);
    if (mouseLook_) SDL_SetRelativeMouseMode(SDL_FALSE);
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    SDL_StopTextInput();
}

void SdlInput::handleEvent(const SDL_Event& e) {
    queue_.push_back(e);
}

InputField* SdlInput::focusedField() const {
    return dynamic_cast<InputField*>(focus_.get());
}

Vec2 SdlInput::screen() const {
    int w = 1280, h = 720;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
}

Vec2 SdlInput::mouseToPixels(int x, int y) const {
    int ww = 0, wh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    const Vec2 s = screen();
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
    if (keyHolds_[static_cast<std::size_t>(k)]++ == 0) in.press(k);
}
void SdlInput::unholdKey(Key k, Input& in) {
    int& n = keyHolds_[static_cast<std::size_t>(k)];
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
    const double dt = lastTime_ >= 0.0 && time > lastTime_ ? time - lastTime_ : 1.0 / 60.0;
    lastTime_ = time;
    if (focus_ && !(focus_->isActiveAndEnabled())) focus(nullptr);
    // Our look contributions are rewritten below; zero them first so a look pad's drag (which
    // adds to the axis' current value) does not count last frame's mouse motion again.
    in.setAxisContribution("mouse", "Look X", 0.0f);
    in.setAxisContribution("mouse", "Look Y", 0.0f);
    in.setAxisContribution("gamepad", "Look X", 0.0f);
    in.setAxisContribution("gamepad", "Look Y", 0.0f);
    mouseDelta_ = Vec2(0.0f);
    std::vector<SDL_Event> events;
    events.swap(queue_);
    for (const SDL_Event& e : events) process(e, in);
    const float frames = static_cast<float>(std::max(dt, 1e-4) * 60.0);
    const Vec2 look = mouseDelta_ * (kMouseLook * lookSensitivity / frames);
    in.setAxisContribution("mouse", "Look X", look.x);
    in.setAxisContribution("mouse", "Look Y", -look.y);
    applySticks(in);
}

void SdlInput::process(const SDL_Event& e, Input& in) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(e.key, in);
            break;
        case SDL_TEXTINPUT:
            if (InputField* f = focusedField()) f->appendText(e.text.text);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                          : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                                : 2;
            const Vec2 pos = mouseToPixels(e.button.x, e.button.y);
            if (e.button.button == SDL_BUTTON_MIDDLE) middleLook_ = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                pointerDown({kMouse, b}, pos, b, false, in);
            else
                pointerUp({kMouse, b}, pos, in);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (mouseLook_ || middleLook_)
                mouseDelta_ +=
                    Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
            if (mouseLook_) break;
            const Vec2 pos = mouseToPixels(e.motion.x, e.motion.y);
            in.setPointerPosition(pos);
            for (int b = 0; b < 3; ++b)
                if (captures_.count({kMouse, b})) pointerMove({kMouse, b}, pos, in);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const Vec2 pos = Vec2(e.tfinger.x, e.tfinger.y) * screen();
            const PointerId id{kFinger, static_cast<std::int64_t>(e.tfinger.fingerId)};
            if (e.type == SDL_FINGERDOWN)
                pointerDown(id, pos, 0, true, in);
            else if (e.type == SDL_FINGERUP)
                pointerUp(id, pos, in);
            else
                pointerMove(id, pos, in);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                const SDL_JoystickID jid = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                if (pads_.count(jid))
                    SDL_GameControllerClose(c);
                else
                    pads_[jid].controller = c;
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
                SDL_GameControllerClose(it->second.controller);
                pads_.erase(it);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (auto it = pads_.find(e.caxis.which); it != pads_.end() && e.caxis.axis < 4)
                it->second.sticks[e.caxis.axis] =
                    std::max(-1.0f, static_cast<float>(e.caxis.value) / 32767.0f);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            padButton(e.cbutton, true, in);
            break;
        case SDL_CONTROLLERBUTTONUP:
            padButton(e.cbutton, false, in);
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
    const auto k = keyFor(e.keysym.scancode);
    if (e.type == SDL_KEYUP) {
        if (k) unholdKey(*k, in);
        return;
    }
    if (InputField* f = focusedField()) {
        // While a field has the focus the keyboard types; the fighter stands still.
        if (k == Key::Backspace)
            f->backspace();
        else if (k == Key::Enter || k == Key::Escape)
            focus(nullptr);
        return;
    }
    if (!k || e.repeat) return;
    if (*k == Key::Tab) setMouseLook(!mouseLook_);
    holdKey(*k, in);
}

void SdlInput::focus(InputField* field) {
    InputField* old = focusedField();
    if (old == field) return;
    focus_ = field;
    if (old) old->endEdit();
    if (field) {
        field->focused = true;
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

UIElement* SdlInput::controlAt(Vec2 pos) const {
    const Vec2 s = screen();
    std::vector<UIElement*> drawn;
    for (Canvas* c : screenCanvases(world_.scene()))
        forEachElement(*c, [&](UIElement& e) { drawn.push_back(&e); });
    // The topmost element under the pointer decides; it acts through the nearest control at or
    // above it (a button's own label passes the press to the button).
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        UIElement* e = *it;
        if (!e->raycastTarget || !e->screenRect(s).contains(pos)) continue;
        const Canvas* canvas = e->canvas();
        for (SceneObject* o = &e->object(); o; o = o->parent()) {
            if (auto* b = controlOn<Button>(*o)) return b;
            if (auto* f = controlOn<InputField>(*o)) return f;
            if (auto* j = controlOn<VirtualJoystick>(*o)) return j;
            if (auto* l = controlOn<LookControl>(*o)) return l;
            if (canvas && o == &canvas->object()) break;
        }
        return nullptr;
    }
    return nullptr;
}

void SdlInput::pointerDown(PointerId id, Vec2 pos, int gameButton, bool touch, Input& in) {
    in.setPointerPosition(pos);
    Capture cap;
    cap.last = pos;
    UIElement* hit = mouseLook_ && !touch ? nullptr : controlAt(pos);
    if (InputField* f = focusedField(); f && hit != f) focus(nullptr);
    if (auto* b = dynamic_cast<Button*>(hit)) {
        cap.grab = b->interactable ? Grab::Button : Grab::Blocked;
        b->pressed = b->interactable;
    } else if (auto* f = dynamic_cast<InputField*>(hit)) {
        cap.grab = Grab::Blocked;
        if (f->interactable) focus(f);
    } else if (auto* j = dynamic_cast<VirtualJoystick*>(hit)) {
        cap.grab = Grab::Joystick;
        j->held = true;
        j->pointerAt(pos, screen());
    } else if (dynamic_cast<LookControl*>(hit)) {
        cap.grab = Grab::Look;
        if (!touch) cap.gameButton = gameButton;
    } else {
        cap.gameButton = gameButton;
    }
    cap.target = hit;
    holdPointer(cap.gameButton, in);
    if (auto old = captures_.find(id); old != captures_.end()) pointerUp(id, pos, in);
    captures_[id] = cap;
}

void SdlInput::pointerMove(PointerId id, Vec2 pos, Input& in) {
    auto it = captures_.find(id);
    if (id.first == kFinger || it != captures_.end()) in.setPointerPosition(pos);
    if (it == captures_.end()) return;
    Capture& cap = it->second;
    const Vec2 delta = pos - cap.last;
    cap.last = pos;
    UIElement* t = cap.target.get();
    if (!t) return;
    if (auto* b = dynamic_cast<Button*>(t); b && cap.grab == Grab::Button)
        b->pressed = b->screenRect(screen()).contains(pos);
    else if (auto* j = dynamic_cast<VirtualJoystick*>(t))
        j->pointerAt(pos, screen());
    else if (auto* l = dynamic_cast<LookControl*>(t))
        l->drag(delta * lookSensitivity);
}

void SdlInput::pointerUp(PointerId id, Vec2 pos, Input& in) {
    auto it = captures_.find(id);
    if (it == captures_.end()) return;
    const Capture cap = it->second;
    captures_.erase(it);
    unholdPointer(cap.gameButton, in);
    UIElement* t = cap.target.get();
    if (auto* b = dynamic_cast<Button*>(t); b && cap.grab == Grab::Button) {
        const bool inside = b->screenRect(screen()).contains(pos);
        b->pressed = false;
        if (inside) b->click();
    } else if (auto* j = dynamic_cast<VirtualJoystick*>(t)) {
        j->held = false;
        j->Release();
    }
}

void SdlInput::padButton(const SDL_ControllerButtonEvent& e, bool down, Input& in) {
    const PadAction a = padAction(e.button);
    if (a.key) down ? holdKey(*a.key, in) : unholdKey(*a.key, in);
    if (a.pointer >= 0) down ? holdPointer(a.pointer, in) : unholdPointer(a.pointer, in);
}

void SdlInput::applySticks(Input& in) {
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
    for (std::size_t k = 0; k < keyHolds_.size(); ++k)
        if (keyHolds_[k] > 0) keyHolds_[k] = 0, in.release(static_cast<Key>(k));
    for (std::size_t b = 0; b < pointerHolds_.size(); ++b)
        if (pointerHolds_[b] > 0) pointerHolds_[b] = 0, in.releasePointer(static_cast<int>(b));
    for (auto& [id, cap] : captures_) {
        if (auto* b = dynamic_cast<Button*>(cap.target.get())) b->pressed = false;
        if (auto* j = dynamic_cast<VirtualJoystick*>(cap.target.get()))
            j->held = false, j->Release();
    }
    captures_.clear();
    middleLook_ = false;
}

}  // namespace brawler
