#pragma once
// Loot that comes to rest where the fighter cannot go (a crate's top, anything above what it
// climbs) is set down on the nearest spot it can walk to, so every coin can be picked up before
// it expires. It asks the navigation mesh: the fighter (tagged "Player") walks where the mesh
// connects to where it stands.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

class LootReach : public Component {
  public:
    float reach = 0.6f;        // how far across from where it can stand the fighter touches
    float above = 1.5f;        // how far above the ground it stands on it still touches
    float restSpeed = 0.15f;   // slower than this, the item is taken as lying still
    float checkEvery = 0.25f;  // seconds between looks

    void onEnable() override { start(Watch()); }

    // Whether an item at `item` can be touched by a fighter standing at `spot`.
    static bool withinReach(Vec3 item, Vec3 spot, float reach, float above);

  private:
    Routine Watch();
    void look();
    bool looked_ = false;
    Vec3 lookedAt_{0.0f};
};

}  // namespace brawler
