#include "economy/ItemUISkin.h"

#include "common/ProfileKeys.h"
#include "common/Qorin_CanvasNotif.h"
#include "economy/QorinShopManagerSkin.h"
#include "menu/SquadScript.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/os/Translator.h"
#include "platform/prefs/ProfileService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

const char* const ItemUISkin::kBuyLabel = shownText("BUY");
const char* const ItemUISkin::kUseLabel = shownText("USE");
const char* const ItemUISkin::kWornLabel = shownText("WORN");

void ItemUISkin::Init(const ItemSkin& skin, QorinShopManagerSkin& shop) {
    item = skin;
    shopManager = &shop;
    id = skin.id;
    if (TextLabel* l = itemNameText.get()) l->SetText(skin.name);
    if (TextLabel* l = itemPriceText.get()) l->SetText(std::to_string(skin.price));
    if (Image* i = itemIconImage.get()) i->sprite = skin.icon.name;
    refresh();
}

// Bought, or free: nobody is asked to pay 0 for the look the fighter starts in.
bool ItemUISkin::owned() const {
    const QorinShopManagerSkin* shop = shopManager.get();
    return item.price <= 0 || (shop && shop->IsItemBought(item));
}

ItemUISkin::RowState ItemUISkin::state() const {
    const int worn = world().service<ProfileService>().store().getInt(profile::kSelectedSkin, 0);
    const QorinShopManagerSkin* shop = shopManager.get();
    // The worn skin is the first of the catalogue with that id, as the arenas put it on.
    const ItemSkin* w = shop ? shop->GetItemSkin(worn) : nullptr;
    if (w && w->id == id && w->name == item.name && w->price == item.price) return RowState::Worn;
    return owned() ? RowState::Owned : RowState::ForSale;
}

const char* ItemUISkin::labelFor(RowState s) {
    switch (s) {
        case RowState::ForSale:
            return kBuyLabel;
        case RowState::Owned:
            return kUseLabel;
        case RowState::Worn:
            break;
    }
    return kWornLabel;
}

void ItemUISkin::refresh() {
    Button* b = buyButton.get();
    if (!b) return;
    const RowState s = state();
    if (!buyColor_) buyColor_ = b->color;
    b->label = labelFor(s);
    b->color = s == RowState::ForSale ? *buyColor_ : useColor;
    b->SetInteractable(s != RowState::Worn);
}

// Worn from now on, in the menu at once and in the arenas; a free skin nobody bought yet goes
// through the shop at its price of 0, so its bought flag is written as for any other.
void ItemUISkin::wear() {
    wearOnPlayers(scene(), item.Barang3D);
    QorinShopManagerSkin* shop = shopManager.get();
    if (shop && !shop->IsItemBought(item)) {
        shop->BuyItem(item);
    } else {
        ProfileStore& store = world().service<ProfileService>().store();
        store.setInt(profile::kSelectedSkin, id);
        store.save();
    }
    refresh();
}

// An owned skin is worn by clicking its row; any other is tried on, the worn one staying stored.
void ItemUISkin::OnItemClick() {
    if (owned())
        wear();
    else
        wearOnPlayers(scene(), item.Barang3D);
}

void ItemUISkin::OnBuyButtonClick() {
    const RowState s = state();
    if (s == RowState::Worn) return;
    if (s == RowState::Owned) {
        wear();
        return;
    }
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
    refresh();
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
    t.field("useColor", &ItemUISkin::useColor);
    t.op("OnItemClick", &ItemUISkin::OnItemClick);
    t.op("OnBuyButtonClick", &ItemUISkin::OnBuyButtonClick);
    t.op("Refresh", &ItemUISkin::refresh);
}
