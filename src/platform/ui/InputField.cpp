#include "platform/ui/InputField.h"

#include "platform/data/EventHookCodec.h"
#include "platform/ui/UIFields.h"

namespace brawler {

namespace {
// Cuts to at most n characters without splitting a UTF-8 sequence.
std::string limitUtf8(const std::string& s, int n) {
    if (n <= 0) return s;
    std::size_t i = 0;
    int count = 0;
    while (i < s.size() && count < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++count;
    }
    return s.substr(0, std::min(i, s.size()));
}
}  // namespace

void InputField::SetText(std::string s) {
    s = limitUtf8(s, characterLimit);
    if (s == text) return;
    text = std::move(s);
    onValueChanged.fire();
}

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
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    SetText(text.substr(0, i));
}

void InputField::endEdit() {
    focused = false;
    onEndEdit.fire();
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
