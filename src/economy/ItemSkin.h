#pragma once
// One skin of the skin shop's catalogue: a material that replaces the material of every skinned
// mesh of the fighters.
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/data/AssetRef.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Sprite.h"

namespace brawler {

class Scene;

struct ItemSkin {
    using IsRecord = void;
    static inline const ItemSkin* instance = nullptr;  // declared; nothing sets or reads it

    int id = 0;
    std::string name;
    int price = 0;
    AssetRef<Sprite> icon;
    AssetRef<Material> Barang3D;
    std::vector<Ref<MeshRenderer>> Body;
    bool isItemBought = false;

    // Refills Body with the skinned mesh of each object tagged "Skin" (those without one are
    // skipped), in the order the tag search gives them.
    void UpdateBodyFromTag(const Scene& scene);
};

// Puts material on every skinned mesh of every object tagged "Player", inactive parts included.
void wearOnPlayers(const Scene& scene, const AssetRef<Material>& material);
// The same on one fighter and its descendants.
void wearSkin(const SceneObject& fighter, const AssetRef<Material>& material);

}  // namespace brawler
