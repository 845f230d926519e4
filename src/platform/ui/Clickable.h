#pragma once
#include <string>

namespace brawler {

// Anything a person (or a script) can click: buttons.
class Clickable {
  public:
    virtual ~Clickable() = default;
    // Runs the click if the control takes it now; false when it is not interactable.
    virtual bool click() = 0;
};

// Anything a person can type into: input fields.
class TextEntry {
  public:
    virtual ~TextEntry() = default;
    virtual void typeText(const std::string& text) = 0;
};

}  // namespace brawler
