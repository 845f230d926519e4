/*
 * Sells materials through buttons laid out in the scene and paints the bought ones onto
 * playerObject. The item, label and button lists run in parallel, so one index names the same item
 * in each of them. At start the buttons are wired and the bought materials put on; from then on
 * RefreshButtons derives each button's state from the profile, which is why BuyItem only writes
 * the profile and leaves the buttons alone.
 */
#include "economy/ShopSkinSystem.h"

#include "common/ProfileKeys.h"
#include "platform/core/Register.h"
#include "platform/core/Saturate.h"
#include "platform/core/World.h"
#include "platform/os/Translator.h"
#include "platform/prefs/ProfileService.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

const char* const ShopSkinSystem::kOwnedLabel = shownText("OWNED");

namespace {

// Paints every mesh renderer of the object, skinned or not. An inactive child is skipped together
// with everything below it, but the object passed in is painted whatever its own state.
void applyTree(SceneObject& o, const AssetRef<Material>& material) {
    for (MeshRenderer* m : o.getComponents<MeshRenderer>()) m->material = material;
    for (SceneObject* ch : o.children())
        if (ch->activeSelf()) applyTree(*ch, material);
}

}  // namespace

// The sizes are tested before the elements, so lists shorter than items are never read past their
// end.
bool ShopSkinSystem::hasParts(std::size_t i) const {
    return i < buyButtons.size() && i < itemNameText.size() && i < itemPriceText.size() &&
           buyButtons[i] && itemNameText[i] && itemPriceText[i];
}

void ShopSkinSystem::onStart() {
    int unwired = 0;
    // The listener holds a Ref rather than a bare this, so a press after the component is gone
    // finds null and does nothing.
    Ref<ShopSkinSystem> self = this;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!hasParts(i)) {
            ++unwired;
            continue;
        }
        const int index = static_cast<int>(i);
        buyButtons[i]->addListener([self, index] {
            if (ShopSkinSystem* s = self.get()) s->BuyItem(index);
        });
        itemNameText[i]->SetText(items[i].itemName);
        itemPriceText[i]->SetText(std::to_string(items[i].itemPrice));
    }
    if (unwired > 0)
        log().error("ShopSkinSystem: " + std::to_string(unwired) +
                    " item(s) have no button or labels of their own and are not on sale");
    // Runs for items without a button too: one bought earlier still shows its material.
    LoadProfileData();
    RefreshButtons();
}

void ShopSkinSystem::RefreshButtons() {
    const ProfileStore& store = world().service<ProfileService>().store();
    // Growing the list adds empty strings and keeps the labels already taken.
    saleLabels_.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!hasParts(i)) continue;
        Button& b = *buyButtons[i];
        // Taken before the label can be replaced below, so even an item already bought at the
        // first refresh has its scene label remembered.
        if (saleLabels_[i].empty()) saleLabels_[i] = b.label;
        const bool bought = store.getInt(items[i].itemName, 0) != 0;  // as BuyItem refuses
        b.label = bought ? kOwnedLabel : saleLabels_[i];
        b.SetInteractable(!bought);
    }
}

void ShopSkinSystem::applyMaterial(const AssetRef<Material>& material) {
    if (SceneObject* o = playerObject.get()) applyTree(*o, material);
}

void ShopSkinSystem::LoadProfileData() {
    ProfileStore& store = world().service<ProfileService>().store();
    // Each bought material covers the one before, so the last in the list stays: with items 0 and
    // 2 bought, the object ends up in the material of item 2.
    for (const Item& item : items)
        if (store.getInt(item.itemName, 0) == 1) applyMaterial(item.newMaterial);
}

void ShopSkinSystem::BuyItem(int index) {
    // The index can also come from outside, since BuyItem is a registered operation; it is checked
    // before the cast to an unsigned type.
    if (index < 0 || index >= static_cast<int>(items.size())) {
        log().error("ShopSkinSystem: no item number " + std::to_string(index));
        return;
    }
    const Item& item = items[static_cast<std::size_t>(index)];
    ProfileStore& store = world().service<ProfileService>().store();
    if (store.getInt(item.itemName, 0) != 0) return;  // bought already
    int money = store.getInt(profile::kMoney, 0);
    // If the price cannot be paid, nothing has been written yet and no material changes.
    if (!spendMoney(money, item.itemPrice)) return;
    store.setInt(profile::kMoney, money);
    store.setInt(item.itemName, 1);
    applyMaterial(item.newMaterial);
    // Saved once, after both the money and the flag are set, so the two are stored together.
    store.save();
}

void ShopSkinSystem::SaveProfileData() {
    world().service<ProfileService>().store().save();
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(ShopSkinSystem) {
    t.field("items", &ShopSkinSystem::items);
    t.field("itemNameText", &ShopSkinSystem::itemNameText);
    t.field("itemPriceText", &ShopSkinSystem::itemPriceText);
    t.field("buyButtons", &ShopSkinSystem::buyButtons);
    t.field("playerObject", &ShopSkinSystem::playerObject);
    t.op("BuyItem", &ShopSkinSystem::BuyItem);
    t.op("LoadProfileData", &ShopSkinSystem::LoadProfileData);
    t.op("SaveProfileData", &ShopSkinSystem::SaveProfileData);
    t.op("RefreshButtons", &ShopSkinSystem::RefreshButtons);
}
