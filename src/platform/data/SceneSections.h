#pragma once
// Scene-wide settings a scene file may carry next to "objects" (e.g. "navigation"). Each
// section is registered by the service that understands it and applied after the objects
// are built.
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/TypeRegistry.h"

namespace brawler {

class Scene;

struct SceneSection {
    std::function<bool(Scene& scene, const Json& value, std::string& err)> apply;
};

void registerSceneSection(const std::string& key, SceneSection section);
const SceneSection* findSceneSection(std::string_view key);

}  // namespace brawler
