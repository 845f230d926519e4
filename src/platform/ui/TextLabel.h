#pragma once
// A text label. The text keeps any rich-text markup as written: <color=#RRGGBB> or
// <color=name> ... </color> and <b> ... </b> (tags are case-insensitive).
#include <string>
#include <vector>

#include "platform/ui/UIElement.h"

namespace brawler {

struct TextRun {
    std::string text;
    Vec4 color;
    bool bold = false;
    bool operator==(const TextRun&) const = default;
};

// Splits marked-up text into runs; unknown or broken tags are kept as plain text.
std::vector<TextRun> parseRichText(const std::string& text, Vec4 baseColor);
// The text without its markup.
std::string plainText(const std::string& text);

class TextLabel : public UIElement {
  public:
    std::string text;
    float fontSize = 32.0f;
    int alignment = 1;  // 0 left, 1 centre, 2 right
    bool richText = true;

    void SetText(std::string s) { text = std::move(s); }

    void paint(UiPaint& p, const UIRectF& r) const override;
    float textPixels(const UIRectF& r, float scale) const override;
};

}  // namespace brawler
