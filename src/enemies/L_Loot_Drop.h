#pragma once
// Loot: a weighted number of weighted items thrown out of the object (bound to a defeated
// fighter's OnMeninggal), items whose pickup collider switches on after a while, and panels
// that close themselves.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/WeightedList.h"

namespace brawler {

class Collider;

class L_Loot_Drop : public Component {
  public:
    WeightedList<Ref<SceneObject>> _templatesList;
    WeightedList<int> _GachaRate;
    int data = 0;
    Ref<SceneObject> gg;

    void SpawnRandom();
    void SpawnDrop(SceneObject& item, Vec2 pos);
};

class L_Drop_Aktif : public Component {
  public:
    float waktu = 0.0f;
    Ref<Collider> Col;

    void onEnable() override { start(AutoAktif()); }

  private:
    Routine AutoAktif();
};

class L_AutoClose : public Component {
  public:
    float Timer = 0.0f;

    void onEnable() override { start(AutoClose()); }

  private:
    Routine AutoClose();
};

}  // namespace brawler
