#pragma once
// One row of the skin shop: the skin's name, price and icon, and its button, which says what a
// press does: BUY a skin on sale, USE one the player owns (a free skin is owned from the start),
// and WORN, switched off, on the skin the fighter wears. The row follows the profile every frame,
// so wearing one skin turns the row worn before back into USE.
#include <optional>
#include <string>

#include "economy/ItemSkin.h"
#include "platform/core/Component.h"

namespace brawler {

class TextLabel;
class Image;
class Button;
class QorinShopManagerSkin;

class ItemUISkin : public Component {
  public:
    enum class RowState { ForSale, Owned, Worn };
    // The buy button's labels (in the code, where the catalogues' extraction finds them).
    static const char* const kBuyLabel;
    static const char* const kUseLabel;
    static const char* const kWornLabel;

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
    // The button's face for a skin the player owns; on sale it keeps the template's colour.
    Vec4 useColor{0.28f, 0.55f, 0.95f, 1.0f};

    void onStart() override { instance = this; }
    void onUpdate() override { refresh(); }
    void Init(const ItemSkin& item, QorinShopManagerSkin& shopManager);
    void OnItemClick();
    void OnBuyButtonClick();

    // What the profile says of this row's skin now, and the button showing it.
    RowState state() const;
    void refresh();
    static const char* labelFor(RowState s);

  private:
    bool owned() const;
    void wear();
    std::optional<Vec4> buyColor_;  // the template's, taken at the first refresh
};

}  // namespace brawler
