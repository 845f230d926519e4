#pragma once
// The state of a scene as the trace shows it: every object in hierarchy order with every
// registered field of every component.
#include <string>

#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"

namespace brawler {

Json dumpObject(const SceneObject& o);
// Objects whose path equals or starts with filter + "/"; an empty filter dumps all.
Json dumpScene(const Scene& scene, const std::string& filter = "");

}  // namespace brawler
