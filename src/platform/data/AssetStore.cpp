#include "platform/data/AssetStore.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/JsonText.h"
#include "platform/core/World.h"
#include "platform/data/SceneLoader.h"
#include "platform/os/Paths.h"

// A developer build's last resort is its source tree; a package's (built with no source paths
// in it) is "assets" in the current folder.
#ifndef BRAWLER_ASSETS_DIR
#define BRAWLER_ASSETS_DIR "assets"
#endif

namespace brawler {

namespace {
// Made on first use, so a kind can be registered from another file's static initialiser, whatever
// order those run in.
std::map<std::string, AssetKind, std::less<>>& kinds() {
    static std::map<std::string, AssetKind, std::less<>> k;
    return k;
}
// Templates that copy templates: each level is a nested load.
constexpr int kMaxTemplateNesting = 16;
// Longer than any file name a file system takes.
constexpr std::size_t kMaxAssetName = 200;

// Asset names are file names inside their folder, never paths out of it.
bool safeName(std::string_view n) {
    // Two dots are refused even inside a name, as in "a..b".
    if (n.empty() || n.size() > kMaxAssetName || n.find("..") != std::string_view::npos)
        return false;
    // A zero byte is refused too, since it would cut the path short wherever it is passed on as a
    // C string.
    for (char c : n)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}
// A name in a message: escaped, and cut when it is absurdly long.
std::string shown(std::string_view n) {
    constexpr std::size_t kShown = 60;
    return escapeForMessage(n.substr(0, kShown)) + (n.size() > kShown ? "..." : "");
}
}  // namespace

void registerAssetKind(const std::string& kind, AssetKind k) {
    kinds()[kind] = std::move(k);
}

// The pointer stays good as more kinds are added, because map nodes do not move; registering the
// same kind again changes what it points to.
const AssetKind* findAssetKind(std::string_view kind) {
    auto it = kinds().find(kind);
    return it == kinds().end() ? nullptr : &it->second;
}

AssetStore::AssetStore(World& world)
    : world_(world),
      root_(defaultRoot()),
      templates_(std::make_unique<Scene>(world, "<templates>")) {}

AssetStore::~AssetStore() = default;

std::string AssetStore::defaultRoot() {
    if (const char* env = std::getenv("BRAWLER_ASSETS")) return env;
    // Next to the executable (installed or in a build tree), else the sources it was built from.
    return findDataFolder(BRAWLER_ASSETS_DIR);
}

// Leaves objectById unset; FileBuilder::fields() adds it, since ids belong to one file. The
// callbacks hold this store by pointer, so the context must not outlive it.
ReadContext AssetStore::readContext() {
    ReadContext ctx;
    ctx.templateByName = [this](std::string_view name, std::string& err) {
        return templateObject(name, err);
    };
    ctx.asset = [this](std::string_view kind, std::string_view name, std::string& err) {
        return asset(kind, name, err);
    };
    return ctx;
}

SceneObject* AssetStore::templateObject(std::string_view name, std::string& err) {
    if (auto it = templateByName_.find(name); it != templateByName_.end()) return it->second;
    if (!safeName(name)) {
        err = "bad template name \"" + shown(name) + "\"";
        return nullptr;
    }
    const std::string key(name);
    // The flag is up only while the file is being built. If A holds a copy of B and B a copy of A,
    // the second request for A finds A's flag up and fails here.
    if (loadingTemplates_[key]) {
        err = "template \"" + key + "\" contains itself";
        return nullptr;
    }
    // Finished templates keep an entry set to false, so the true ones are counted rather than the
    // map's size. With 16 open, a 17th is refused.
    int open = 0;
    for (const auto& entry : loadingTemplates_) open += entry.second ? 1 : 0;
    if (open >= kMaxTemplateNesting) {
        err = "template \"" + key + "\" is a copy inside more than " +
              std::to_string(kMaxTemplateNesting) + " levels of templates";
        return nullptr;
    }
    const std::string path = root_ + "/templates/" + key + ".json";
    Json doc;
    if (!SceneLoader::parseFile(path, doc, err)) return nullptr;
    loadingTemplates_[key] = true;
    SceneObject* o = SceneLoader::buildFile(*templates_, *this, doc, true, path, err);
    loadingTemplates_[key] = false;
    if (!o) return nullptr;
    templateByName_[key] = o;
    return o;
}

std::shared_ptr<const void> AssetStore::asset(std::string_view kind, std::string_view name,
                                              std::string& err) {
    const std::string key = std::string(kind) + ":" + std::string(name);
    if (auto it = assets_.find(key); it != assets_.end()) return it->second;
    const AssetKind* k = findAssetKind(kind);
    if (!k) {
        err = "unknown asset kind \"" + shown(kind) + "\"";
        return nullptr;
    }
    if (!safeName(name)) {
        err = "bad asset name \"" + shown(name) + "\"";
        return nullptr;
    }
    std::shared_ptr<const void> a;
    const std::string path = root_ + "/" + k->folder + "/" + std::string(name) + k->extension;
    std::error_code ec;
    const bool present = std::filesystem::exists(path, ec);
    // Only a missing file may fall through to builtin; another error, such as a folder that may
    // not be read, is reported.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        err = "cannot read " + std::string(kind) + " file " + path + " (" + ec.message() + ")";
    } else if (present) {
        a = k->load(world_, path, err);
    } else if (k->builtin) {
        a = k->builtin(world_, std::string(name));
        if (!a) err = "no " + std::string(kind) + " \"" + std::string(name) + "\" (" + path + ")";
    } else {
        err = "missing " + std::string(kind) + " file " + path;
    }
    // Failures are not kept, so the next request for the same name tries the file again.
    if (a) assets_[key] = a;
    return a;
}

}  // namespace brawler
