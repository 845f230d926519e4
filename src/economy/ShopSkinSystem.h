#pragma once
// The material shop: a fixed row of buy buttons, one per item; a bought item's material covers
// playerObject. Bought flags live in the profile store under each item's name. A bought item's
// button says OWNED and is switched off (pressing it could only do nothing).
#include <string>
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

    static const char* const kOwnedLabel;  // "OWNED"

    void onStart() override;
    void onUpdate() override { RefreshButtons(); }
    void RefreshButtons();
    void BuyItem(int index);
    void LoadProfileData();
    void SaveProfileData();

  private:
    bool hasParts(std::size_t i) const;
    void applyMaterial(const AssetRef<Material>& material);
    std::vector<std::string> saleLabels_;  // each button's label as the scene has it
};

}  // namespace brawler
