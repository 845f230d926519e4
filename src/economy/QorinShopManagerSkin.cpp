/*
 * Runs the skin shop on top of the profile store: it fills the menu with rows, sells a skin for
 * the squad's money and dresses the fighters. BuyItem writes the chosen id to the profile, and
 * LoadSkinSetiapSaat reads that id back and looks it up in the catalogue, so the store is the link
 * between selling and wearing.
 */
#include "economy/QorinShopManagerSkin.h"

#include "common/FighterLook.h"
#include "common/Names.h"
#include "common/ProfileKeys.h"
#include "economy/ItemUISkin.h"
#include "menu/SquadScript.h"
#include "platform/core/Register.h"
#include "platform/core/Saturate.h"
#include "platform/core/World.h"
#include "platform/net/NetworkView.h"
#include "platform/prefs/ProfileService.h"

namespace brawler {

void QorinShopManagerSkin::onStart() {
    // Comes before the check below, so a scene without a template or a list parent still dresses
    // its fighters.
    LoadSkinSetiapSaat();
    SceneObject* tpl = itemTemplate.get();
    SceneObject* parent = itemListParent.get();
    if (!tpl || !parent) return;
    for (const ItemSkin& item : items) {
        SceneObject& row = scene().instantiate(*tpl, parent);
        // The row gets its skin and its shop before it is switched on.
        if (ItemUISkin* ui = row.getComponent<ItemUISkin>()) ui->Init(item, *this);
        row.setActive(true);
    }
}

void QorinShopManagerSkin::onUpdate() {
    const std::string& s = scene().name();
    // In other scenes the walk runs once, at start; there a shop row puts its material on the
    // fighters itself.
    if (s == names::kSceneArena || s == names::kSceneOnline) LoadSkinSetiapSaat();
}

bool QorinShopManagerSkin::IsItemBought(const ItemSkin& item) const {
    // The flag is kept by id, so catalogue entries sharing an id count as bought together.
    return world().service<ProfileService>().store().getInt(profile::skinBoughtKey(item.id), 0) ==
           1;
}

// The first entry with the id wins, and an unknown id gives null. The pointer leads into items, so
// it must not be kept across a change of that list.
const ItemSkin* QorinShopManagerSkin::GetItemSkin(int skinId) const {
    for (const ItemSkin& i : items)
        if (i.id == skinId) return &i;
    return nullptr;
}

// This member's worn skin on its own fighters (and the squad); another member's fighter wears the
// skin its creation carried, the one its owner chose, which this member's choice never covers.
void QorinShopManagerSkin::LoadSkinSetiapSaat() {
    const int worn = world().service<ProfileService>().store().getInt(profile::kSelectedSkin, 0);
    const ItemSkin* mine = GetItemSkin(worn);
    for (SceneObject* o : scene().findAllWithTag(names::kTagPlayer)) {
        const ItemSkin* item = mine;
        // A fighter without a network view counts as this member's own.
        if (const auto* view = o->getComponent<NetworkView>(); view && !view->isMine()) {
            const std::optional<int> theirs = look::skinOf(view->instantiationData);
            item = theirs ? GetItemSkin(*theirs) : nullptr;
        }
        // With no skin data or an unknown id the fighter keeps the material it has.
        if (item) wearSkin(*o, item->Barang3D);
    }
}

// Expects a skin that is not bought yet: the flag is not looked at here, so the rows ask before
// they call.
void QorinShopManagerSkin::BuyItem(const ItemSkin& item) {
    SquadScript* squad = SquadScript::instance.get();
    if (!squad) {
        log().error("QorinShopManagerSkin: no SquadScript holds the money; nothing bought");
        return;
    }
    int m = squad->money;
    // Works on a copy of the money; a refusal leaves both the squad and the profile as they were.
    if (!spendMoney(m, item.price)) return;
    ProfileStore& store = world().service<ProfileService>().store();
    squad->money = m;
    store.setInt(profile::kMoney, squad->money);
    store.setInt(profile::skinBoughtKey(item.id), 1);
    store.setInt(profile::kSelectedSkin, item.id);
    // One save after all three values, so the payment, the bought flag and the choice are stored
    // together.
    store.save();
    squad->UpdateMoneyText();
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(QorinShopManagerSkin) {
    t.field("items", &QorinShopManagerSkin::items);
    t.field("itemTemplate", &QorinShopManagerSkin::itemTemplate);
    t.field("itemListParent", &QorinShopManagerSkin::itemListParent);
    t.field("money", &QorinShopManagerSkin::money);
    t.field("playerObjects", &QorinShopManagerSkin::playerObjects);
    t.field("playerMeshRenderers", &QorinShopManagerSkin::playerMeshRenderers);
    t.op("LoadSkinSetiapSaat", &QorinShopManagerSkin::LoadSkinSetiapSaat);
    t.op("IncreaseUang", &QorinShopManagerSkin::IncreaseUang);
    t.op("UpdateMoneyText", &QorinShopManagerSkin::UpdateMoneyText);
}
