#pragma once
// Input as the game reads it: keys and pointer buttons (held, went down this frame), the named
// axes "Horizontal" / "Vertical", and virtual axes written by on-screen controls ("Look X",
// "Look Y"). Sources (the live SDL one, the scripted one of the headless runner) feed it at the
// start of each frame. The input facility implements it (InputState) and installs its maker
// at start-up; the world creates its input through that maker.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// The kind of device the player used last: help texts name that device's controls.
enum class InputDevice { KeyboardMouse, Gamepad, Touch };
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

    virtual ~Input() = default;

    virtual bool key(Key k) const = 0;
    virtual bool keyDown(Key k) const = 0;
    virtual bool keyUp(Key k) const = 0;
    virtual bool pointer(int b) const = 0;
    virtual bool pointerDown(int b) const = 0;
    virtual bool pointerUp(int b) const = 0;
    virtual Vec2 pointerPosition() const = 0;

    // "Horizontal" and "Vertical": keyboard (arrows/WASD) plus any device or script, in -1..1.
    // Any other name is a virtual axis: what on-screen controls wrote this frame plus scripts.
    virtual float axis(std::string_view name) const = 0;

    // Writers for sources and on-screen controls.
    virtual void press(Key k) = 0;
    virtual void release(Key k) = 0;
    virtual void pressPointer(int b) = 0;
    virtual void releasePointer(int b) = 0;
    virtual void setPointerPosition(Vec2 p) = 0;
    virtual void setVirtualAxis(const std::string& name, float v) = 0;
    // What on-screen controls wrote to a virtual axis this frame, without scripts or devices.
    virtual float virtualAxis(std::string_view name) const = 0;
    // A device or script contribution to an axis, held until changed.
    virtual void setAxisContribution(const std::string& source, const std::string& axis,
                                     float v) = 0;

    // Set by the sources as the player uses a device; keyboard and mouse until then.
    virtual InputDevice lastDevice() const = 0;
    virtual void setLastDevice(InputDevice d) = 0;

    virtual void addSource(InputSource* s) = 0;
    virtual void removeSource(InputSource* s) = 0;
    // Start of frame: clears last frame's edges, then lets each source apply its changes.
    virtual void beginFrame(double time) = 0;

    // The implementation every world gets; the input facility installs it at start-up.
    using Maker = std::unique_ptr<Input> (*)();
    static void installMaker(Maker make);
    // A new input from the installed maker; throws when no input facility is linked in.
    static std::unique_ptr<Input> make();
};

}  // namespace brawler
