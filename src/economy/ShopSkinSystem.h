#pragma once
// The material shop: a fixed row of buy buttons, one per item; a bought item's material covers
// playerObject. Bought flags live in the profile store under each item's name.
#include <vector>

#include "economy/Item.h"
#include "platform/core/Component.h"

namespace brawler {

class TextLabel;
class Button;

class ShopSkinSystem : public Component {
  public:
    std::vector<Item> items;
    std::vector<Ref<TextLabel>> itemNameText;
    std::vector<Ref<TextLabel>> itemPriceText;
    std::vector<Ref<Button>> buyButtons;
    Ref<SceneObject> playerObject;

    void onStart() override;
    void BuyItem(int index);
    void LoadProfileData();
    void SaveProfileData();

  private:
    bool hasParts(std::size_t i) const;
    void applyMaterial(const AssetRef<Material>& material);
};

}  // namespace brawler
