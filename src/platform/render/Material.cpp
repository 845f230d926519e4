/*
 * Reads material documents and registers how the "material" asset kind is loaded. The registered
 * loader parses the file as JSON, hands it to parseMaterial and returns a shared Material, or null
 * when either step fails. parseMaterial goes key by key and stops at the first bad one, so a
 * misspelt key is an error and not silently dropped.
 */
#include "platform/render/Material.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/FieldCodec.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"

namespace brawler {

bool parseMaterial(const Json& doc, Material& out, std::string& err) {
    if (!doc.is_object()) return err = "expected an object, got " + describeJsonType(doc), false;
    // Filled apart from out, so a document that fails halfway leaves the caller's material as it
    // was; keys not given keep their defaults.
    Material m;
    for (const auto& [key, value] : doc.items()) {
        bool ok = true;
        if (key == "color")
            ok = readFloats(value, &m.color[0], 4, err);
        else if (key == "emissive")
            ok = readFloats(value, &m.emissive[0], 3, err);
        else if (key == "tiling")
            ok = readFloats(value, &m.tiling[0], 2, err);
        else if (key == "texture") {
            ok = value.is_string();
            if (ok)
                m.texture = value.get<std::string>();
            else
                err = "expected a string, got " + describeJsonType(value);
            // A texture is a file name inside assets/textures, never a path out of it.
            if (ok && (m.texture.find('/') != std::string::npos ||
                       m.texture.find('\\') != std::string::npos ||
                       m.texture.find("..") != std::string::npos))
                ok = false, err = "expected a texture name, not a path";
        } else {
            err = "unknown key (expected color, texture, tiling or emissive)";
            ok = false;
        }
        // The messages set above lack the key, so it goes in front here, as in "texture: expected
        // a string, got ...".
        if (!ok) return err = key + ": " + err, false;
    }
    out = m;
    return true;
}

namespace {
// Runs as a static initialiser; the bool is there only so that the call can stand at namespace
// scope.
const bool kRegistered = [] {
    registerAssetKind("material", AssetKind{"materials", ".json",
                                            [](World&, const std::string& path,
                                               std::string& err) -> std::shared_ptr<const void> {
                                                Json doc;
                                                if (!SceneLoader::parseFile(path, doc, err))
                                                    return nullptr;
                                                auto m = std::make_shared<Material>();
                                                if (!parseMaterial(doc, *m, err)) {
                                                    // Adds the file, giving path, key and reason in one
                                                    // line.
                                                    err = path + ": " + err;
                                                    return nullptr;
                                                }
                                                return m;
                                            },
                                            nullptr});
    return true;
}();
}  // namespace

}  // namespace brawler
