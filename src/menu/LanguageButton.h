#pragma once
// The menu's LANG button: each click moves to the next language (the texts as written, then
// each catalogue's language, then back), which the settings file keeps. The button's label
// stays "LANG" as written; each catalogue translates it into the name of its own language
// ("LANG: EN", "BHS: ID"), so the button shows the language in use without any state of
// its own in the trace.
#include "platform/core/Component.h"

namespace brawler {

class LanguageButton : public Component {
  public:
    void NextLanguage();
};

}  // namespace brawler
