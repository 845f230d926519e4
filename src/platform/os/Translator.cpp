#include "platform/os/Translator.h"

#include <libintl.h>
#include <locale.h>  // newlocale, uselocale (POSIX)

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "platform/core/World.h"

// gettext's count of catalogue changes: it keeps the translations it found under the messages
// locale's name, which stays C.UTF-8 whatever LANGUAGE says, so a change of language must bump
// it or the old language's texts keep coming back (the gettext manual's advice).
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): gettext's name
extern "C" int _nl_msg_cat_cntr;

namespace brawler {

namespace fs = std::filesystem;

namespace {

// The messages locale the lookups run under: gettext ignores LANGUAGE under "C". Made once,
// never freed (it lives as long as the process).
locale_t messagesLocale() {
    static const locale_t made = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (locale_t l = newlocale(LC_MESSAGES_MASK, name, static_cast<locale_t>(nullptr)))
                return l;
        return static_cast<locale_t>(nullptr);
    }();
    return made;
}

// The folder the domain is bound to: process-wide in gettext, so a second translator (a test's)
// binds its own before it looks up.
std::string& boundFolder() {
    static std::string folder;
    return folder;
}

constexpr std::size_t kCacheLimit = 4096;

bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

}  // namespace

Translator::~Translator() = default;

bool Translator::validCode(const std::string& code) {
    if (code.empty()) return true;
    const std::size_t bar = code.find('_');
    const std::string lang = code.substr(0, bar);
    if (lang.size() < 2 || lang.size() > 3 || !std::all_of(lang.begin(), lang.end(), isLower))
        return false;
    if (bar == std::string::npos) return true;
    const std::string region = code.substr(bar + 1);
    return region.size() == 2 && std::all_of(region.begin(), region.end(), isUpper);
}

std::vector<std::string> Translator::catalogueLanguages(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string code = e.path().filename().string();
        const fs::path mo = e.path() / "LC_MESSAGES" / (std::string(kDomain) + ".mo");
        std::error_code fileEc;
        if (!code.empty() && validCode(code) && fs::is_regular_file(mo, fileEc))
            found.push_back(code);
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool Translator::setCatalogueFolder(const std::string& folder) {
    folder_ = folder;
    languages_ = catalogueLanguages(folder);
    if (!language_.empty() &&
        std::find(languages_.begin(), languages_.end(), language_) == languages_.end())
        language_.clear();
    cache_.clear();
    known_.clear();
    if (languages_.empty()) {
        warn("languages: no catalogues in " + folder + "; the texts show as written");
        return false;
    }
    if (!messagesLocale()) warn("languages: no UTF-8 locale; the texts show as written");
    return true;
}

bool Translator::setLanguage(const std::string& code) {
    if (!code.empty() && std::find(languages_.begin(), languages_.end(), code) == languages_.end())
        return false;
    if (code == language_) return true;
    language_ = code;
    cache_.clear();
    known_.clear();
    return true;
}

void Translator::nextLanguage() {
    auto at = std::find(languages_.begin(), languages_.end(), language_);
    std::string next;
    if (language_.empty() && !languages_.empty())
        next = languages_.front();
    else if (at != languages_.end() && at + 1 != languages_.end())
        next = *(at + 1);
    setLanguage(next);
    if (languageChanged) languageChanged(language_);
}

const char* Translator::lookup(const std::string& msgid) const {
    const locale_t messages = messagesLocale();
    // The empty id is the catalogue's header.
    if (msgid.empty() || language_.empty() || languages_.empty() || !messages) return msgid.c_str();
    if (boundFolder() != folder_) {
        bindtextdomain(kDomain, folder_.c_str());
        bind_textdomain_codeset(kDomain, "UTF-8");
        boundFolder() = folder_;
        ++_nl_msg_cat_cntr;
    }
    const char* env = std::getenv("LANGUAGE");
    if (!env || language_ != env) {
        setenv("LANGUAGE", language_.c_str(), 1);
        ++_nl_msg_cat_cntr;
    }
    const locale_t before = uselocale(messages);
    const char* found = dgettext(kDomain, msgid.c_str());
    uselocale(before);
    return found;
}

const std::string& Translator::text(const std::string& msgid) const {
    if (language_.empty()) return msgid;
    auto it = cache_.find(msgid);
    if (it != cache_.end()) return it->second;
    // Texts code writes straight into a label (a number that counts down) are looked up as
    // they come; a long session must not keep every one of them.
    if (cache_.size() >= kCacheLimit) cache_.clear();
    return cache_.emplace(msgid, lookup(msgid)).first->second;
}

bool Translator::translates(const std::string& msgid) const {
    if (language_.empty()) return true;
    auto it = known_.find(msgid);
    if (it != known_.end()) return it->second;
    if (known_.size() >= kCacheLimit) known_.clear();
    return known_.emplace(msgid, lookup(msgid) != msgid.c_str()).first->second;
}

std::string Translator::format(const std::string& format,
                               const std::vector<std::string>& values) const {
    return fill(text(format), values);
}

std::string Translator::fill(const std::string& format, const std::vector<std::string>& values) {
    if (values.empty()) return format;
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        std::size_t j = i + 1;
        if (format[j] == '%') {
            out += '%', i = j;
            continue;
        }
        std::size_t index = next;
        std::size_t digits = j;
        while (digits < format.size() && std::isdigit(static_cast<unsigned char>(format[digits])))
            ++digits;
        bool positional = false;
        if (digits > j && digits + 1 < format.size() && format[digits] == '$' &&
            format[digits + 1] == 's' && digits - j < 4) {
            index = std::stoul(format.substr(j, digits - j)) - 1;
            positional = true;
            j = digits + 1;
        }
        if (format[j] != 's') {
            out += format[i];
            continue;
        }
        if (index < values.size()) out += values[index];
        if (!positional) ++next;
        i = j;
    }
    return out;
}

void Translator::warn(const std::string& line) const {
    if (world_) world_->log().warning(line);
}

}  // namespace brawler
