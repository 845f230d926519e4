#pragma once
// The skin shop: builds the catalogue's rows in the menu, sells skins, and puts the worn skin on
// every fighter tagged "Player" (at start, and every frame in the arenas, so a fighter that
// arrives later wears it within a frame).
#include <vector>

#include "economy/ItemSkin.h"
#include "platform/core/Component.h"

namespace brawler {

class QorinShopManagerSkin : public Component {
  public:
    static inline Ref<QorinShopManagerSkin> instance;

    std::vector<ItemSkin> items;
    Ref<SceneObject> itemTemplate;
    Ref<SceneObject> itemListParent;
    int money = 0;                                // nothing reads it
    std::vector<Ref<SceneObject>> playerObjects;  // nothing reads it
    std::vector<Ref<MeshRenderer>> playerMeshRenderers;

    void onCreate() override { instance = this; }
    void onStart() override;
    void onUpdate() override;

    void BuyItem(const ItemSkin& item);
    bool IsItemBought(const ItemSkin& item) const;
    const ItemSkin* GetItemSkin(int skinId) const;
    void LoadSkinSetiapSaat();
    void IncreaseUang() {}
    void UpdateMoneyText() {}
};

}  // namespace brawler
