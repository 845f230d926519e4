/*
 * Translates between keys and their names, and holds the one maker function from which inputs are
 * created. installMaker must run before make.
 */
#include "platform/core/Input.h"

#include <array>
#include <stdexcept>

namespace brawler {

namespace {
// Indexed by Key, so the order must follow the enum. Too few names would leave null pointers at
// the end, which keyFromName cannot compare.
constexpr std::array<const char*, static_cast<std::size_t>(Key::Count)> kKeyNames = {
    "Space", "Escape", "Enter", "Backspace", "Tab", "Up", "Down", "Left",
    "Right", "W",      "A",     "S",         "D",   "Q",  "E",    "R",
    "F",     "J",      "K",     "L",         "F1",  "F2", "F3",   "LeftShift"};

Input::Maker& installedMaker() {
    static Input::Maker maker = nullptr;
    return maker;
}
}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i)
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    // Alternative spellings, accepted on input only: "Return" gives Key::Enter, which keyName
    // reports as "Enter".
    if (name == "UpArrow") return Key::Up;
    if (name == "DownArrow") return Key::Down;
    if (name == "LeftArrow") return Key::Left;
    if (name == "RightArrow") return Key::Right;
    if (name == "Return") return Key::Enter;
    return std::nullopt;
}

// k must be a real key; Key::Count is past the end.
const char* keyName(Key k) {
    return kKeyNames[static_cast<std::size_t>(k)];
}

void Input::installMaker(Maker make) {
    installedMaker() = make;
}

std::unique_ptr<Input> Input::make() {
    if (Maker m = installedMaker()) return m();
    throw std::logic_error("no input implementation is linked into this program");
}

}  // namespace brawler
