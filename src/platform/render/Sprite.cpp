/*
 * Registers the "sprite" asset kind during static initialisation. A name resolves either to a PNG,
 * whose header gives the size, or to a built-in shape that has no file and keeps size 0.
 */
#include "platform/render/Sprite.h"

#include <stb/stb_image.h>

#include <memory>

#include "platform/data/AssetStore.h"

namespace brawler {

bool isBuiltinSprite(const std::string& name) {
    return name == "circle" || name == "ring" || name == "rounded" || name == "square";
}

namespace {
const bool kRegistered = [] {
    AssetKind k;
    k.folder = "sprites";
    k.extension = ".png";
    // Only the header is read here: headless runs never need the pixels.
    k.load = [](World&, const std::string& path, std::string& err) -> std::shared_ptr<const void> {
        int w = 0, h = 0, n = 0;
        if (!stbi_info(path.c_str(), &w, &h, &n)) {
            err = path + ": not a readable image";
            return nullptr;
        }
        auto s = std::make_shared<Sprite>();
        const auto slash = path.find_last_of('/');
        // The last 4 characters are ".png": for "sprites/icon.png" the slash is at 7, and 16 - 7 -
        // 1 - 4 leaves the 4 of "icon". Without a slash, npos + 1 wraps to 0.
        s->name = path.substr(slash + 1, path.size() - slash - 1 - 4);
        s->width = w;
        s->height = h;
        return s;
    };
    k.builtin = [](World&, const std::string& name) -> std::shared_ptr<const void> {
        if (!isBuiltinSprite(name)) return nullptr;
        auto s = std::make_shared<Sprite>();
        s->name = name;
        return s;
    };
    registerAssetKind("sprite", std::move(k));
    return true;
}();
}  // namespace

}  // namespace brawler
