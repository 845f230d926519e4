/*
 * Builds a JSON picture of a scene by reading its objects and asking the type registry for the
 * fields of their components. dumpScene() walks the hierarchy and hands each object that passes
 * the filter to dumpObject().
 */
#include "platform/data/SceneDump.h"

#include <nlohmann/json.hpp>

#include "platform/core/FieldCodec.h"

namespace brawler {

Json dumpObject(const SceneObject& o) {
    Json j = Json::object();
    j["path"] = o.path();
    j["name"] = o.name();
    j["tag"] = o.tag();
    j["active"] = o.activeInHierarchy();
    j["activeSelf"] = o.activeSelf();
    const Vec3 p = o.transform().position();
    j["position"] = writeFloats(&p[0], 3);
    Json comps = Json::array();
    for (const auto& c : o.components()) {
        Json cj = Json::object();
        const TypeInfo* t = TypeRegistry::global().of(*c);
        // A component of an unregistered type is still listed, as "?" with empty fields, so the
        // array matches the object's components one for one.
        cj["type"] = t ? t->name : std::string("?");
        cj["enabled"] = c->enabled();
        cj["fields"] = t ? t->dump(c.get()) : Json::object();
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    return j;
}

Json dumpScene(const Scene& scene, const std::string& filter) {
    Json objects = Json::array();
    scene.forEachInHierarchy([&](SceneObject& o) {
        if (!filter.empty()) {
            const std::string p = o.path();
            // The slash keeps out siblings with longer names: "Arena/Hero" takes "Arena/Hero/Hand"
            // but not "Arena/Hero2".
            if (p != filter && !p.starts_with(filter + "/")) return;
        }
        objects.push_back(dumpObject(o));
    });
    Json j = Json::object();
    j["scene"] = scene.name();
    j["objects"] = std::move(objects);
    return j;
}

}  // namespace brawler
