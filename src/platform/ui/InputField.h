#pragma once
#include <string>

#include "platform/data/EventHook.h"
#include "platform/ui/Clickable.h"
#include "platform/ui/UIElement.h"

namespace brawler {

// A one-line text field. Typing replaces the text (cut to characterLimit when above 0) and
// fires onValueChanged; ending the edit fires onEndEdit.
class InputField : public UIElement, public TextEntry {
  public:
    std::string text;
    std::string placeholder;
    int characterLimit = 0;
    bool interactable = true;
    EventHook onValueChanged;
    EventHook onEndEdit;
    bool focused = false;

    void typeText(const std::string& s) override;
    void SetText(std::string s);
    void appendText(const std::string& utf8);
    void backspace();
    void endEdit();

    void paint(UiPaint& p, const UIRectF& r) const override;
    float textPixels(const UIRectF& r, float scale) const override;
    bool isControl() const override { return true; }
    PointerGrab pointerPressed(PointerPress& p) override;

  private:
    void paintText(UiPaint& p, const UIRectF& line, float px, Vec4 ink) const;
    void paintCaret(UiPaint& p, const UIRectF& r, const UIRectF& line, float px, Vec4 ink) const;
};

}  // namespace brawler
