#pragma once
// Reads scene and template files into objects. Scene file:
//
//   {"objects": [ node, ... ]}
//
// node: {"id": "p", "name": "Player", "tag": "Player", "layer": 0, "active": true,
//        "position": [x,y,z], "rotation": [x,y,z,w] | "euler": [x,y,z], "scale": [x,y,z],
//        "template": "Fighter",                    // a copy of templates/Fighter.json
//        "set": {"Type": {"field": value}},        // on a copy: fields of its components
//        "components": [{"type": "Type", "enabled": true, "fields": {...}}],
//        "children": [ node, ... ]}
//
// A template file is one node. A bad file fails as a whole with one message:
// "<file>: <json path>: <what was expected>".
#include <memory>
#include <string>

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace brawler {

class AssetStore;

class SceneLoader : public SceneSource {
  public:
    std::unique_ptr<Scene> build(World& world, const std::string& name,
                                 std::string& error) override;

    // Builds the objects of a parsed file into scene (dormant), rooted under parent.
    // Returns the first root made, or null with error set (nothing is left behind).
    static SceneObject* buildFile(Scene& scene, AssetStore& assets, const Json& doc,
                                  bool isTemplate, const std::string& file, std::string& error);
    static bool parseFile(const std::string& path, Json& out, std::string& error);
};

}  // namespace brawler
