/*
 * Keeps the button, pointer and axis state behind the Input interface and registers itself as the
 * class to create. A static initializer installs the maker, so the rest of the program can obtain
 * an instance without naming this type. Each frame beginFrame wipes the edges and the virtual axes
 * before the sources write, and the readers then see that state until the next call.
 */
#include "platform/input/InputState.h"

#include <algorithm>

namespace brawler {

namespace {
// Every world reads its input from this implementation.
[[maybe_unused]] const bool kInstalled = [] {
    // Runs during static initialization, so code that creates an Input from another static
    // initializer cannot count on it having run.
    Input::installMaker([]() -> std::unique_ptr<Input> { return std::make_unique<InputState>(); });
    return true;
}();
}  // namespace

void InputState::pressButton(Button& b) {
    if (!b.held) b.down = true;
    b.held = true;
}

void InputState::releaseButton(Button& b) {
    if (b.held) b.up = true;
    b.held = false;
}

void InputState::press(Key k) {
    pressButton(keys_[idx(k)]);
}
void InputState::release(Key k) {
    releaseButton(keys_[idx(k)]);
}
void InputState::pressPointer(int b) {
    if (validButton(b)) pressButton(pointers_[b]);
}
void InputState::releasePointer(int b) {
    if (validButton(b)) releaseButton(pointers_[b]);
}

void InputState::setAxisContribution(const std::string& source, const std::string& axis, float v) {
    contributions_[axis][source] = v;
}

void InputState::removeSource(InputSource* s) {
    // Erases every matching entry, so a source added twice is gone after one call.
    std::erase(sources_, s);
}

void InputState::beginFrame(double time) {
    for (auto& k : keys_) k.down = k.up = false;
    for (auto& p : pointers_) p.down = p.up = false;
    // Virtual axes carry what on-screen controls write during this frame only.
    for (auto& [name, v] : virtual_) v = 0.0f;
    for (InputSource* s : sources_) s->sample(time, *this);
}

float InputState::keyboardAxis(std::string_view name) const {
    auto held = [this](Key a, Key b) { return key(a) || key(b); };
    if (name == "Horizontal")
        return (held(Key::D, Key::Right) ? 1.0f : 0.0f) - (held(Key::A, Key::Left) ? 1.0f : 0.0f);
    if (name == "Vertical")
        return (held(Key::W, Key::Up) ? 1.0f : 0.0f) - (held(Key::S, Key::Down) ? 1.0f : 0.0f);
    return 0.0f;
}

float InputState::axis(std::string_view name) const {
    float v = 0.0f;
    if (auto it = contributions_.find(name); it != contributions_.end())
        for (const auto& [src, value] : it->second) v += value;
    // The two movement names take the keyboard and are clamped; other names add the virtual value
    // and stay unbounded.
    const bool movement = name == "Horizontal" || name == "Vertical";
    if (movement) return std::clamp(v + keyboardAxis(name), -1.0f, 1.0f);
    if (auto it = virtual_.find(name); it != virtual_.end()) v += it->second;
    return v;
}

}  // namespace brawler
