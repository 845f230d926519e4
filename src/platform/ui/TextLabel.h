#pragma once
// A text label. The text keeps any rich-text markup as written: <color=#RRGGBB> or
// <color=name> ... </color> and <b> ... </b> (tags are case-insensitive).
// The text is drawn in the player's language (Translator): `text` keeps it as written, so the
// trace, the automation and the game's own reads see the same text in every language.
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
// A text as written, in the world's language (as written when it has no Translator).
std::string inPlayersLanguage(const World& world, const std::string& text);

class TextLabel : public UIElement {
  public:
    std::string text;
    float fontSize = 32.0f;
    int alignment = 1;  // 0 left, 1 centre, 2 right
    bool richText = true;

    void SetText(std::string s) { text = std::move(s); }
    // A text made of a format and its values ("Uang: %s", {"120"}): `text` holds it filled in
    // as written, and drawing fills in the format's translation. The values are not translated.
    void setComposed(const std::string& format, std::vector<std::string> values);
    // Another line made the same way, under what the label shows (a log of messages).
    void appendComposed(const std::string& format, std::vector<std::string> values = {});
    // A text drawn as it is in every language (a player's name).
    void setVerbatim(const std::string& s) { setComposed("%s", {s}); }

    // What is drawn: the text in the world's language.
    std::string drawnText() const;
    // The message ids the text is drawn from: the formats it was composed of, else the text.
    std::vector<std::string> messageIds() const;

    void paint(UiPaint& p, const UIRectF& r) const override;
    float textPixels(const UIRectF& r, float scale) const override;

  private:
    struct Line {
        std::string format;
        std::vector<std::string> values;
    };
    // The lines `text` was composed of; they count only while `text` is still what they make
    // (code that assigns `text` directly gets the plain lookup).
    std::vector<Line> lines_;
    std::string composed_;
    bool composedValid() const { return !lines_.empty() && text == composed_; }
};

}  // namespace brawler
