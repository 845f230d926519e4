#pragma once
// Input as the game reads it: keys and pointer buttons (held, went down this frame), the named
// axes "Horizontal" / "Vertical", and virtual axes written by on-screen controls ("Look X",
// "Look Y"). Sources (the live SDL one, the scripted one of the headless runner) feed it at the
// start of each frame.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace brawler {

enum class Key {
    Space,
    Escape,
    Enter,
    Backspace,
    Tab,
    Up,
    Down,
    Left,
    Right,
    W,
    A,
    S,
    D,
    Q,
    E,
    R,
    F,
    J,
    K,
    L,
    F1,
    F2,
    F3,
    LeftShift,
    Count
};

std::optional<Key> keyFromName(std::string_view name);
const char* keyName(Key k);

class Input;

class InputSource {
  public:
    virtual ~InputSource() = default;
    // Applies this frame's changes (presses, releases, axis values) to input.
    virtual void sample(double time, Input& input) = 0;
};

class Input {
  public:
    static constexpr int kPointerButtons = 3;

    bool key(Key k) const { return keys_[idx(k)].held; }
    bool keyDown(Key k) const { return keys_[idx(k)].down; }
    bool keyUp(Key k) const { return keys_[idx(k)].up; }
    bool pointer(int b) const { return validButton(b) && pointers_[b].held; }
    bool pointerDown(int b) const { return validButton(b) && pointers_[b].down; }
    bool pointerUp(int b) const { return validButton(b) && pointers_[b].up; }
    Vec2 pointerPosition() const { return pointerPos_; }

    // "Horizontal" and "Vertical": keyboard (arrows/WASD) plus any device or script, in -1..1.
    // Any other name is a virtual axis: what on-screen controls wrote this frame plus scripts.
    float axis(std::string_view name) const;

    // Writers for sources and on-screen controls.
    void press(Key k);
    void release(Key k);
    void pressPointer(int b);
    void releasePointer(int b);
    void setPointerPosition(Vec2 p) { pointerPos_ = p; }
    void setVirtualAxis(const std::string& name, float v) { virtual_[name] = v; }
    // What on-screen controls wrote to a virtual axis this frame, without scripts or devices.
    float virtualAxis(std::string_view name) const {
        auto it = virtual_.find(name);
        return it == virtual_.end() ? 0.0f : it->second;
    }
    // A device or script contribution to an axis, held until changed.
    void setAxisContribution(const std::string& source, const std::string& axis, float v);

    void addSource(InputSource* s) { sources_.push_back(s); }
    void removeSource(InputSource* s);
    // Start of frame: clears last frame's edges, then lets each source apply its changes.
    void beginFrame(double time);

  private:
    struct Button {
        bool held = false, down = false, up = false;
    };
    static std::size_t idx(Key k) { return static_cast<std::size_t>(k); }
    static bool validButton(int b) { return b >= 0 && b < kPointerButtons; }
    static void pressButton(Button& b);
    static void releaseButton(Button& b);
    float keyboardAxis(std::string_view name) const;

    std::array<Button, static_cast<std::size_t>(Key::Count)> keys_{};
    std::array<Button, kPointerButtons> pointers_{};
    Vec2 pointerPos_{0.0f};
    std::map<std::string, float, std::less<>> virtual_;
    std::map<std::string, std::map<std::string, float, std::less<>>, std::less<>> contributions_;
    std::vector<InputSource*> sources_;
};

}  // namespace brawler
