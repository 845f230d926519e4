#pragma once
// The spawners' draw: a template, never the same one twice in a row (with a single template it
// is taken every time), and a spawn point, in that order.
#include <vector>

#include "platform/core/Handle.h"

namespace brawler {

class Random;
class SceneObject;

struct SpawnDraw {
    SceneObject* original = nullptr;  // the template to copy
    SceneObject* point = nullptr;     // where the copy stands
};

// Nothing is drawn from empty lists; the result's pointers are null where a handle was empty.
SpawnDraw drawSpawn(Random& random, const std::vector<Ref<SceneObject>>& templates,
                    const std::vector<Ref<SceneObject>>& points, int& lastIndex);

}  // namespace brawler
