/*
 * Edits and draws a single line of UTF-8 text. Typing, appending and erasing all go through
 * SetText, which applies the character limit and reports changes. Focus is only requested here:
 * the pointer router sets the focused flag and calls endEdit when focus leaves. Offsets into the
 * text are bytes, so each cut is moved to a character boundary.
 */
#include "platform/ui/InputField.h"

#include <cmath>

#include "platform/data/EventHookCodec.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UIFields.h"
#include "platform/ui/UiPaint.h"

namespace brawler {

namespace {
// Cuts to at most n characters without splitting a UTF-8 sequence.
std::string limitUtf8(const std::string& s, int n) {
    // Zero or less means no limit.
    if (n <= 0) return s;
    std::size_t i = 0;
    int count = 0;
    while (i < s.size() && count < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the sequence. With n = 2, "héllo" is cut after 3
        // bytes: one for the h and two for the é.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++count;
    }
    // A sequence broken off at the end of s can carry i past the size, hence the min.
    return s.substr(0, std::min(i, s.size()));
}
}  // namespace

void InputField::SetText(std::string s) {
    s = limitUtf8(s, characterLimit);
    // Compared after the cut, so typing into a full field changes nothing and fires nothing.
    if (s == text) return;
    text = std::move(s);
    onValueChanged.fire();
}

// Does a whole edit in one call: onEndEdit fires even when the text stays the same. It neither
// needs nor takes the focus.
void InputField::typeText(const std::string& s) {
    if (!interactable || !isActiveAndEnabled()) return;
    SetText(s);
    endEdit();
}

void InputField::appendText(const std::string& utf8) {
    if (interactable) SetText(text + utf8);
}

void InputField::backspace() {
    if (!interactable || text.empty()) return;
    // Steps back over continuation bytes to the lead byte, so a character goes as a whole: erasing
    // from "aé" leaves "a", not half of the é.
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    SetText(text.substr(0, i));
}

void InputField::endEdit() {
    // Cleared before the event, so listeners already see the field as unfocused.
    focused = false;
    onEndEdit.fire();
}

PointerGrab InputField::pointerPressed(PointerPress& p) {
    // Hands the field back through the press for the router to focus. A field that is not
    // interactable still blocks the press.
    if (interactable) p.focus = this;
    return PointerGrab::Blocked;
}

float InputField::textPixels(const UIRectF& r, float scale) const {
    return std::min(r.size.y * 0.45f, 30.0f * scale);
}

void InputField::paint(UiPaint& p, const UIRectF& r) const {
    const float s = p.scale();
    const float radius = std::min(8.0f * s, r.size.y * 0.5f);
    p.rect(r, color, shade(color, 0.96f), radius);
    if (focused)
        p.ring(r, {0.2f, 0.55f, 1.0f, 1.0f}, radius, std::max(1.5f, 2.5f * s));
    else
        p.ring(r, {0, 0, 0, 0.25f}, radius, std::max(1.0f, 1.5f * s));
    const float px = textPixels(r, s);
    const UIRectF inner = inset(r, 12.0f * s);
    const Vec4 ink = luminance(color) > 0.55f ? Vec4(0.12f, 0.12f, 0.14f, 1.0f) : Vec4(1.0f);
    // Inset at the sides only; the line keeps the full height of the field.
    const UIRectF line{{inner.min.x, r.min.y}, {inner.size.x, r.size.y}};
    paintText(p, line, px, ink);
    // The caret blinks: drawn for the first 0.55 of each second.
    if (focused && std::fmod(p.time(), 1.0) < 0.55) paintCaret(p, r, line, px, ink);
}

void InputField::paintText(UiPaint& p, const UIRectF& line, float px, Vec4 ink) const {
    if (text.empty()) {
        // The placeholder is translated; what the player typed is drawn as it is.
        p.text(inPlayersLanguage(world(), placeholder), false, withAlpha(ink, 0.45f), line, px, 0,
               false);
        return;
    }
    // Long text shows its end, where the typing happens.
    std::size_t from = 0;
    // Drops whole characters from the front until the rest fits. Each step measures again, so the
    // cost grows with the length of the overflow.
    while (from < text.size() &&
           p.measure(std::string_view(text).substr(from), px, false) > line.size.x) {
        ++from;
        while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
            ++from;
    }
    p.text(text.substr(from), false, ink, line, px, 0, false);
}

void InputField::paintCaret(UiPaint& p, const UIRectF& r, const UIRectF& line, float px,
                            Vec4 ink) const {
    const float s = p.scale();
    // Text too wide for the line is drawn by its end, so the caret stops at the line's right edge.
    const float w = text.empty() ? 0.0f : std::min(p.measure(text, px, false), line.size.x);
    p.rect({{line.min.x + w + 1.0f, r.min.y + r.size.y * 0.22f},
            {std::max(1.5f, 2.0f * s), r.size.y * 0.56f}},
           ink);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(InputField) {
    registerElementFields(t);
    t.field("text", &InputField::text);
    t.field("placeholder", &InputField::placeholder);
    t.field("characterLimit", &InputField::characterLimit);
    t.field("interactable", &InputField::interactable);
    t.field("onValueChanged", &InputField::onValueChanged);
    t.field("onEndEdit", &InputField::onEndEdit);
    t.op("SetText", &InputField::SetText);
}
