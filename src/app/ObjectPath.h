#pragma once
// Finds the object a script names: a plain name (the first active object of that name, as
// before), or a path from the scene root as dumps write it ("Canvas/Shop/List/ItemRow/Buy").
// Where siblings share a name, the path takes the first of them that leads to an active object;
// "ItemRow[2]" picks the third sibling of that name (counting from 0).
#include <string_view>

namespace brawler {

class Scene;
class SceneObject;

SceneObject* findByScriptPath(const Scene& scene, std::string_view nameOrPath);

}  // namespace brawler
