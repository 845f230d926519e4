// A scene or template file: parsed, then built as a scene and as a template copy, against the
// tree's data (templates, clips, materials). Every input must load or fail with one message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/core/JsonText.h"
#include "platform/core/World.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"

using namespace brawler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World* world = [] {
        auto* w = new World(1);
        w->service<AssetStore>().setRoot(BRAWLER_ASSETS_DIR);
        return w;
    }();
    Json doc;
    std::string err;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!parseJsonText(text, doc, err)) return 0;
    AssetStore& assets = world->service<AssetStore>();
    for (const bool isTemplate : {false, true}) {
        Scene scene(*world, "fuzz");
        std::string error;
        SceneObject* first =
            SceneLoader::buildFile(scene, assets, doc, isTemplate, "fuzz.json", error);
        if (!first && error.empty() && !isTemplate && doc.contains("objects") &&
            doc["objects"].is_array() && !doc["objects"].empty())
            std::abort();  // a failure must say why
        if (error.find('\n') != std::string::npos) std::abort();
    }
    return 0;
}
