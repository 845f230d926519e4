/*
 * Turns raw presses and releases into per-frame edges and adds several writers' values into named
 * axes. beginFrame clears the previous edges first and then calls the registered sources, which
 * write back through press, release and the setters, so what the game reads afterwards belongs to
 * the current frame. Keys and pointer buttons go through the same two edge helpers.
 */
#include "platform/input/Input.h"

#include <algorithm>

namespace brawler {

namespace {
// The index of a name is the numeric value of its Key, so the order must follow the enum exactly.
constexpr std::array<const char*, static_cast<std::size_t>(Key::Count)> kKeyNames = {
    "Space", "Escape", "Enter", "Backspace", "Tab", "Up", "Down", "Left",
    "Right", "W",      "A",     "S",         "D",   "Q",  "E",    "R",
    "F",     "J",      "K",     "L",         "F1",  "F2", "F3",   "LeftShift"};
}

std::optional<Key> keyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i)
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    // These aliases are accepted on input only; keyName returns the table's spelling, so "Return"
    // comes back as "Enter".
    if (name == "UpArrow") return Key::Up;
    if (name == "DownArrow") return Key::Down;
    if (name == "LeftArrow") return Key::Left;
    if (name == "RightArrow") return Key::Right;
    if (name == "Return") return Key::Enter;
    return std::nullopt;
}

const char* keyName(Key k) {
    return kKeyNames[static_cast<std::size_t>(k)];
}

void Input::pressButton(Button& b) {
    // Pressing a held button makes no second edge. A press and a release in one frame leave both
    // edges set and held false.
    if (!b.held) b.down = true;
    b.held = true;
}

void Input::releaseButton(Button& b) {
    if (b.held) b.up = true;
    b.held = false;
}

void Input::press(Key k) {
    pressButton(keys_[idx(k)]);
}
void Input::release(Key k) {
    releaseButton(keys_[idx(k)]);
}
void Input::pressPointer(int b) {
    if (validButton(b)) pressButton(pointers_[b]);
}
void Input::releasePointer(int b) {
    if (validButton(b)) releaseButton(pointers_[b]);
}

void Input::setAxisContribution(const std::string& source, const std::string& axis, float v) {
    contributions_[axis][source] = v;
}

void Input::removeSource(InputSource* s) {
    std::erase(sources_, s);
}

void Input::beginFrame(double time) {
    for (auto& k : keys_) k.down = k.up = false;
    for (auto& p : pointers_) p.down = p.up = false;
    // Virtual axes carry what on-screen controls write during this frame only.
    for (auto& [name, v] : virtual_) v = 0.0f;
    for (InputSource* s : sources_) s->sample(time, *this);
}

float Input::keyboardAxis(std::string_view name) const {
    auto held = [this](Key a, Key b) { return key(a) || key(b); };
    if (name == "Horizontal")
        return (held(Key::D, Key::Right) ? 1.0f : 0.0f) - (held(Key::A, Key::Left) ? 1.0f : 0.0f);
    if (name == "Vertical")
        return (held(Key::W, Key::Up) ? 1.0f : 0.0f) - (held(Key::S, Key::Down) ? 1.0f : 0.0f);
    return 0.0f;
}

float Input::axis(std::string_view name) const {
    float v = 0.0f;
    if (auto it = contributions_.find(name); it != contributions_.end())
        for (const auto& [src, value] : it->second) v += value;
    const bool movement = name == "Horizontal" || name == "Vertical";
    // The clamp covers the sum: a stick at 0.6 plus a held D gives 1.6, read as 1.
    if (movement) return std::clamp(v + keyboardAxis(name), -1.0f, 1.0f);
    if (auto it = virtual_.find(name); it != virtual_.end()) v += it->second;
    return v;
}

}  // namespace brawler
