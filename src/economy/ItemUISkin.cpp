#include "economy/ItemUISkin.h"

#include "common/ProfileKeys.h"
#include "common/Qorin_CanvasNotif.h"
#include "economy/QorinShopManagerSkin.h"
#include "menu/SquadScript.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/prefs/ProfileService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

void ItemUISkin::Init(const ItemSkin& skin, QorinShopManagerSkin& shop) {
    item = skin;
    shopManager = &shop;
    id = skin.id;
    if (TextLabel* l = itemNameText.get()) l->SetText(skin.name);
    if (TextLabel* l = itemPriceText.get()) l->SetText(std::to_string(skin.price));
    if (Image* i = itemIconImage.get()) i->sprite = skin.icon.name;
    if (shop.IsItemBought(skin))
        if (Button* b = buyButton.get()) b->SetInteractable(false);
}

bool ItemUISkin::bought() const {
    const Button* b = buyButton.get();
    return b && !b->interactable;
}

void ItemUISkin::OnItemClick() {
    wearOnPlayers(scene(), item.Barang3D);  // a preview, bought or not
    if (!bought()) return;
    ProfileStore& store = world().service<ProfileService>().store();
    store.setInt(profile::kSelectedSkin, id);
    store.save();
}

void ItemUISkin::OnBuyButtonClick() {
    SquadScript* squad = SquadScript::instance.get();
    if (!squad) {
        log().error("ItemUISkin: no SquadScript holds the money; nothing bought");
        return;
    }
    if (squad->money < item.price) {
        if (Qorin_CanvasNotif* notif = Qorin_CanvasNotif::instance.get()) notif->NotifCustom(0);
        log().info("Duit anda belom cukup");
        return;
    }
    QorinShopManagerSkin* shop = shopManager.get();
    if (!shop) return;
    shop->BuyItem(item);
    if (Button* b = buyButton.get()) b->SetInteractable(false);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(ItemUISkin) {
    t.field("previousPreview", &ItemUISkin::previousPreview);
    t.field("itemNameText", &ItemUISkin::itemNameText);
    t.field("itemPriceText", &ItemUISkin::itemPriceText);
    t.field("itemIconImage", &ItemUISkin::itemIconImage);
    t.field("buyButton", &ItemUISkin::buyButton);
    t.field("preview", &ItemUISkin::preview);
    t.field("id", &ItemUISkin::id);
    t.field("item", &ItemUISkin::item);
    t.field("shopManager", &ItemUISkin::shopManager);
    t.field("money", &ItemUISkin::money);
    t.op("OnItemClick", &ItemUISkin::OnItemClick);
    t.op("OnBuyButtonClick", &ItemUISkin::OnBuyButtonClick);
}
