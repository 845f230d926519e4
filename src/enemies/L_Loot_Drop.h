#pragma once
// Loot: a weighted number of weighted items thrown out of the object (bound to a defeated
// fighter's OnMeninggal).
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/WeightedList.h"

namespace brawler {

class L_Loot_Drop : public Component {
  public:
    WeightedList<Ref<SceneObject>> _templatesList;
    // Registered as "_GachaRate", the scene files' key (a leading _ and capital is reserved).
    WeightedList<int> GachaRate;
    int data = 0;
    Ref<SceneObject> gg;

    void SpawnRandom();
    void SpawnDrop(SceneObject& item, Vec2 pos);
};

}  // namespace brawler
