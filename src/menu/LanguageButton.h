#pragma once
// The menu's LANG button: each click moves to the next language (the texts as written, then
// each catalogue's language, then back), which the settings file keeps. The button's label
// names the language in use.
#include <string>

#include "platform/core/Component.h"

namespace brawler {

class LanguageButton : public Component {
  public:
    void onEnable() override { showLanguage(); }
    void onUpdate() override { showLanguage(); }

    void NextLanguage();

    // The label for a language code: "LANG" for the texts as written, else "LANG: " and the
    // code in capitals.
    static std::string labelFor(const std::string& language);

  private:
    void showLanguage();
};

}  // namespace brawler
