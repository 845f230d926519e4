/*
 * Answers the game's input questions from stored state: sources and on-screen controls write
 * button records, a pointer position and axis values, and the readers look them up without asking
 * a device. Keys index their array by enum value, so Key::Count must stay above the real keys.
 */
#pragma once
// The input the world reads (see platform/core/Input.h): button edges, axes from the keyboard,
// devices, scripts and on-screen controls, and the sources that feed them each frame.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Input.h"

namespace brawler {

class InputState : public Input {
  public:
    bool key(Key k) const override { return keys_[idx(k)].held; }
    bool keyDown(Key k) const override { return keys_[idx(k)].down; }
    bool keyUp(Key k) const override { return keys_[idx(k)].up; }
    // The range check comes first, so an unknown button number reads as not pressed instead of
    // indexing outside the array.
    bool pointer(int b) const override { return validButton(b) && pointers_[b].held; }
    bool pointerDown(int b) const override { return validButton(b) && pointers_[b].down; }
    bool pointerUp(int b) const override { return validButton(b) && pointers_[b].up; }
    Vec2 pointerPosition() const override { return pointerPos_; }

    float axis(std::string_view name) const override;

    void press(Key k) override;
    void release(Key k) override;
    void pressPointer(int b) override;
    void releasePointer(int b) override;
    void setPointerPosition(Vec2 p) override { pointerPos_ = p; }
    void setVirtualAxis(const std::string& name, float v) override { virtual_[name] = v; }
    float virtualAxis(std::string_view name) const override {
        // find, unlike operator[], adds no entry for an unknown name, and std::less<> lets it
        // search by string_view without building a string.
        auto it = virtual_.find(name);
        return it == virtual_.end() ? 0.0f : it->second;
    }
    void setAxisContribution(const std::string& source, const std::string& axis, float v) override;

    InputDevice lastDevice() const override { return device_; }
    void setLastDevice(InputDevice d) override { device_ = d; }

    // The pointer is not owned: a source must be removed before it is destroyed, as SdlInput's
    // destructor does.
    void addSource(InputSource* s) override { sources_.push_back(s); }
    void removeSource(InputSource* s) override;
    void beginFrame(double time) override;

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
    // Two names lead to a value, a source and an axis, so mouse and gamepad can both feed "Look X"
    // and rewrite their own share.
    std::map<std::string, std::map<std::string, float, std::less<>>, std::less<>> contributions_;
    std::vector<InputSource*> sources_;
    InputDevice device_ = InputDevice::KeyboardMouse;
};

}  // namespace brawler
