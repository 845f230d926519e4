#pragma once
// One row of the skin shop: the skin's name, price and icon, and its buy button. A disabled buy
// button means the skin is bought.
#include "economy/ItemSkin.h"
#include "platform/core/Component.h"

namespace brawler {

class TextLabel;
class Image;
class Button;
class QorinShopManagerSkin;

class ItemUISkin : public Component {
  public:
    static inline Ref<ItemUISkin> instance;

    AssetRef<Material> previousPreview;
    Ref<TextLabel> itemNameText;
    Ref<TextLabel> itemPriceText;
    Ref<Image> itemIconImage;
    Ref<Button> buyButton;
    AssetRef<Material> preview;
    int id = 0;
    ItemSkin item;
    Ref<QorinShopManagerSkin> shopManager;
    int money = 0;

    void onStart() override { instance = this; }
    void Init(const ItemSkin& item, QorinShopManagerSkin& shopManager);
    void OnItemClick();
    void OnBuyButtonClick();

  private:
    bool bought() const;
};

}  // namespace brawler
