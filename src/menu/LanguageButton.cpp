/*
 * Passes the click, bound through the registered NextLanguage op, straight on to the world's
 * Translator service, which picks the language.
 */
#include "menu/LanguageButton.h"

#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/os/Translator.h"

namespace brawler {

void LanguageButton::NextLanguage() {
    world().service<Translator>().nextLanguage();
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(LanguageButton) {
    t.op("NextLanguage", &LanguageButton::NextLanguage);
}
