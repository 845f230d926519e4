#pragma once
// The texts a player sees, in the player's language, from GNU gettext catalogues
// (<folder>/<language>/LC_MESSAGES/brawler.mo, made by msgfmt from po/<language>.po).
//
// The texts as the scenes and the code write them are the message ids. The language "" (the
// default) shows them as written; any other language shows a catalogue's translation, or the
// text itself where the catalogue has none. Only drawing asks for translations: labels, logs,
// the trace and the profile keep the texts as written.
//
// gettext picks the catalogue from the LANGUAGE variable, and only when the messages locale is
// not "C". The process' own locale stays "C" (so the C library's messages, strerror and the
// like, stay untranslated whatever LANGUAGE says); lookups run on this thread under a
// C.UTF-8 messages locale of their own (uselocale), which every glibc system has.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Service.h"

namespace brawler {

class World;

// Marks a text in the code as one a player sees (xgettext's keyword); returns it unchanged.
constexpr const char* shownText(const char* text) {
    return text;
}

class Translator : public Service {
  public:
    static constexpr const char* kDomain = "brawler";

    explicit Translator(World& world) : world_(&world) {}
    Translator() = default;
    ~Translator() override;
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // The folder of the compiled catalogues; the languages are its subfolders that hold
    // LC_MESSAGES/brawler.mo. False when it holds none.
    bool setCatalogueFolder(const std::string& folder);
    const std::string& catalogueFolder() const { return folder_; }
    // The languages with a catalogue, sorted ("en", "id").
    const std::vector<std::string>& languages() const { return languages_; }
    static std::vector<std::string> catalogueLanguages(const std::string& folder);

    // "" or one of languages(); false, changing nothing, for another.
    bool setLanguage(const std::string& code);
    const std::string& language() const { return language_; }
    // The next language in the order "", languages()..., "" again; calls languageChanged.
    void nextLanguage();
    // Called with the new language whenever the player changes it (the settings save it).
    std::function<void(const std::string&)> languageChanged;

    // The text in the language in use.
    const std::string& text(const std::string& msgid) const;
    // True when the language in use has a catalogue entry for the text (the default language
    // has every text).
    bool translates(const std::string& msgid) const;
    // The format's translation with the values put in (fill).
    std::string format(const std::string& format, const std::vector<std::string>& values) const;

    // Puts the values into a format: "%s" takes the next one, "%N$s" the N-th, "%%" is "%".
    // A format without values is taken as it is. A value the format asks for and does not get
    // is empty, any other "%" stays as written: a bad catalogue never breaks a text.
    static std::string fill(const std::string& format, const std::vector<std::string>& values);
    // A language code as settings hold it: "" or 2-3 lowercase letters, optionally "_XX".
    static bool validCode(const std::string& code);

  private:
    const char* lookup(const std::string& msgid) const;
    void warn(const std::string& line) const;

    World* world_ = nullptr;
    std::string folder_;
    std::vector<std::string> languages_;
    std::string language_;
    // Translations already asked for in the language in use; drawing asks every frame.
    mutable std::unordered_map<std::string, std::string> cache_;
    mutable std::unordered_map<std::string, bool> known_;
};

}  // namespace brawler
