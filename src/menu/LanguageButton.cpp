#include "menu/LanguageButton.h"

#include <cctype>

#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/os/Translator.h"
#include "platform/ui/Button.h"

namespace brawler {

std::string LanguageButton::labelFor(const std::string& language) {
    // The catalogues' own languages, so that their labels are found by the text extraction.
    if (language.empty()) return shownText("LANG");
    if (language == "en") return shownText("LANG: EN");
    if (language == "id") return shownText("LANG: ID");
    std::string code = language;
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "LANG: " + code;
}

void LanguageButton::NextLanguage() {
    world().service<Translator>().nextLanguage();
    showLanguage();
}

void LanguageButton::showLanguage() {
    const Translator* tr = world().findService<Translator>();
    if (Button* b = getComponent<Button>()) b->label = labelFor(tr ? tr->language() : "");
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(LanguageButton) {
    t.op("NextLanguage", &LanguageButton::NextLanguage);
}
