/*
 * Reads the player's settings from a JSON file and writes one of them, the language, back. Loading
 * goes from file text to a JSON document to a scratch Settings, which replaces the caller's only
 * when each key has passed its check, so one bad key leaves the defaults in place. Saving works on
 * the JSON document and not on a Settings, which keeps the file's other keys, and replaces the
 * file by renaming a finished copy over it.
 */
#include "app/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/JsonText.h"
#include "platform/net/ServerAddress.h"
#include "platform/os/Paths.h"
#include "platform/os/Translator.h"

namespace brawler {

namespace fs = std::filesystem;

// Empty when there is no config folder. The other methods accept that: loading an empty path gives
// the defaults without a message, and saving to one is refused with a message.
std::string Settings::defaultPath() {
    const std::string folder = configFolder();
    return folder.empty() ? std::string() : (fs::path(folder) / "settings.json").string();
}

namespace {

// A settings file is a handful of lines.
constexpr std::size_t kMaxSettingsBytes = 1u << 20;

bool number(const Json& v, double lo, double hi, double& out, std::string& err) {
    if (!v.is_number()) return err = "expected a number", false;
    out = v.get<double>();
    // Written as a negated "in range" so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(out >= lo && out <= hi)) {
        std::ostringstream s;
        s << "expected a number from " << lo << " to " << hi;
        err = s.str();
        return false;
    }
    return true;
}

// An empty text passes. The cast is needed because isalnum is undefined for negative values, which
// a plain char can hold for bytes above 127.
bool keyCharacters(const std::string& k) {
    return std::all_of(k.begin(), k.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

// Texts; the key's message names what is wrong and never quotes the value.
bool text(const std::string& name, const Json& v, std::string& out, std::string& err) {
    if (!v.is_string()) return err = "expected a text", false;
    const std::string t = v.get<std::string>();
    if (name == "adSdkKey" && (t.size() > 512 || !keyCharacters(t)))
        return err = "expected letters, digits and hyphens", false;
    if (name == "profileUrl" && t.size() > 2048) return err = "expected an address", false;
    out = t;
    return true;
}

bool apply(const Json& doc, Settings& s, std::string& err) {
    if (!doc.is_object()) return err = "expected a JSON object", false;
    for (const auto& [key, v] : doc.items()) {
        double d = 0.0;
        bool ok = true;
        if (key == "volume")
            ok = number(v, 0.0, 1.0, d, err), s.volume = static_cast<float>(d);
        else if (key == "lookSensitivity")
            ok = number(v, 0.01, 20.0, d, err), s.lookSensitivity = static_cast<float>(d);
        else if (key == "width" || key == "height") {
            // The type test comes first and skips number() for a fraction, so the message is set
            // on the next line. 1280 passes; 1280.5 and 1280.0 are both refused, since JSON
            // numbers with a decimal point are not stored as integers.
            ok = v.is_number_integer() && number(v, 64, 16384, d, err);
            if (!v.is_number_integer()) err = "expected a whole number of pixels";
            // Only a value in range is converted: a huge one does not fit an int.
            if (ok) (key == "width" ? s.width : s.height) = static_cast<int>(d);
        } else if (key == "msaa") {
            ok = v.is_number_integer() && validMsaa(v.get<long long>());
            if (!ok) err = "expected 0, 2, 4 or 8 samples";
            if (ok) s.msaa = v.get<int>();
        } else if (key == "fullscreen" || key == "vsync") {
            ok = v.is_boolean();
            if (ok)
                (key == "fullscreen" ? s.fullscreen : s.vsync) = v.get<bool>();
            else
                err = "expected true or false";
        } else if (key == "roomServer") {
            std::string host;
            std::uint16_t port = 0;
            // Host and port are parsed only to prove the address is well formed; the setting keeps
            // the text as written.
            ok = v.is_string() && parseServerAddress(v.get<std::string>(), host, port, err);
            if (!v.is_string()) err = "expected \"HOST:PORT\"";
            if (ok) s.roomServer = v.get<std::string>();
        } else if (key == "adSdkKey" || key == "profileUrl") {
            ok = text(key, v, key == "adSdkKey" ? s.adSdkKey : s.profileUrl, err);
        } else if (key == "language") {
            ok = v.is_string() && Translator::validCode(v.get<std::string>());
            if (!ok) err = "expected a language code such as \"en\" or \"id\"";
            if (ok) s.language = v.get<std::string>();
        } else if (key == "adLoadDelay") {
            ok = number(v, 0.0, 60.0, d, err), s.adLoadDelay = d;
        } else {
            ok = false;
            err =
                "unknown setting (volume, lookSensitivity, width, height, fullscreen, vsync, msaa, "
                "roomServer, adSdkKey, adLoadDelay, profileUrl, language)";
        }
        // The first bad key ends the reading. The key comes from the file and can be any text, so
        // it is escaped for the message.
        if (!ok) return err = "\"" + escapeForMessage(key) + "\": " + err, false;
    }
    return true;
}

}  // namespace

bool Settings::parse(const std::string& text, Settings& out, std::string& err) {
    out = Settings{};
    Json doc;
    // Filled in place of out, which already holds the defaults. For {"volume": 0.5, "msaa": 3} the
    // volume lands here, msaa is refused, and out still has volume 1 and msaa 4.
    Settings read;
    if (!parseJsonText(text, doc, err)) {
        err = "not valid JSON (" + err + ")";
        return false;
    }
    if (!apply(doc, read, err)) return false;
    out = read;
    return true;
}

bool Settings::load(const std::string& path, Settings& out, std::string& message) {
    const bool ok = loadFile(path, out, message);
    // Applied after the file and whatever its result, so the variable wins over the file's key and
    // also works with a missing or bad file. A variable set to nothing is ignored.
    if (const char* key = std::getenv("BRAWLER_AD_KEY"); key && *key) out.adSdkKey = key;
    return ok;
}

bool Settings::loadFile(const std::string& path, Settings& out, std::string& message) {
    out = Settings{};
    if (path.empty()) return true;
    std::string text, err;
    const FileRead r = readTextFile(path, kMaxSettingsBytes, text, err);
    if (r == FileRead::Missing) return true;
    // When the read succeeds but parse fails, err holds parse's reason; otherwise it holds the
    // reader's. Both end in the one message below.
    if (r == FileRead::Ok && parse(text, out, err)) return true;
    message = "settings " + escapeForMessage(path) + ": " + err + "; using the default settings";
    return false;
}

bool Settings::saveLanguage(const std::string& path, const std::string& language,
                            std::string& message) {
    const std::string where = "settings " + escapeForMessage(path) + ": ";
    if (path.empty())
        return message = "settings: no config folder; the language is not saved", false;
    std::string text, err;
    const FileRead r = readTextFile(path, kMaxSettingsBytes, text, err);
    // A file that is not good settings is left as it is: it is the player's to mend.
    Settings check;
    // The parsed result in check is not used: this only proves that the file is good settings
    // before it is rewritten. A missing file passes and starts as an empty object.
    if (r != FileRead::Missing && (r != FileRead::Ok || !parse(text, check, err)))
        return message = where + err + "; the language is not saved", false;
    // Ordered, so the player's keys stay where the player put them.
    nlohmann::ordered_json doc = r == FileRead::Missing ? nlohmann::ordered_json::object()
                                                        : nlohmann::ordered_json::parse(text);
    // An existing language key is changed where it stands; a new one goes at the end.
    doc["language"] = language;
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, opening the temporary file
    // fails and is reported below.
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Beside the real file, so the rename stays within one file system and swaps the file in one
    // step. A run that ends halfway through writing leaves the old settings whole.
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << doc.dump() << "\n";
        // Catches a failed open as well as a failed write, because the stream stays in its failed
        // state. The enclosing block closes the file before it is renamed.
        if (!out.flush()) return message = where + "cannot write " + escapeForMessage(temp), false;
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return message = where + "cannot replace the file (" + ec.message() + ")", false;
    }
    return true;
}

}  // namespace brawler
