/*
 * Checks a shop that sells materials and dresses an object in them. Each test sets the balance and
 * the bought flags, which are stored under the item's name, then loads the scene, clicks buy
 * buttons and reads back the material, the balance and the flags. The store outlives a scene load,
 * so flags written before opening, or by a purchase before a reload, decide what the object wears
 * at the start.
 */
#include <gtest/gtest.h>

#include "economy/ShopSkinSystem.h"
#include "support/MenuWorld.h"

namespace brawler::test {
namespace {

// Tests compare these by address; kOwn is what the object wears until the shop changes it.
const AssetRef<Material> kStone = material("Stone"), kWood = material("Wood"),
                         kSteel = material("Steel"), kOwn = material("Own");

// Three items ("Batu" 100, "Kayu" 200, "Baja" 300) with `parts` buttons and label pairs, and the
// object they dress: a body, an active part and a switched-off part.
void materialScene(Scene& s, int parts) {
    auto& shop = object(s, "Shop").addComponent<ShopSkinSystem>();
    shop.items = {{"Batu", 100, kStone}, {"Kayu", 200, kWood}, {"Baja", 300, kSteel}};
    // Button and labels belong to the item with the same index. With parts = 1 only "Batu" gets
    // its set, and the other two items are left without.
    for (int i = 0; i < parts; ++i) {
        const std::string n = std::to_string(i);
        shop.buyButtons.emplace_back(&with<Button>(s, "Buy" + n));
        shop.itemNameText.emplace_back(&with<TextLabel>(s, "Name" + n));
        shop.itemPriceText.emplace_back(&with<TextLabel>(s, "Price" + n));
    }
    SceneObject& target = object(s, "Target");
    target.addComponent<MeshRenderer>().material = kOwn;
    with<MeshRenderer>(s, "Part", &target).material = kOwn;
    SceneObject& off = object(s, "Off", &target);
    off.addComponent<MeshRenderer>().material = kOwn;
    off.setActive(false);
    shop.playerObject = &target;
}

class MaterialShop : public ::testing::Test {
  protected:
    void open(int money, int parts = 3) {
        w.store().setInt("Uang", money);
        // parts is captured by value because the builder runs again on later loads, after open()
        // has returned.
        w.builders["menu"] = [parts](Scene& s) { materialScene(s, parts); };
        w.load("menu");
        w.frames(1);
    }
    void click(int i) {
        w.scene().find("Buy" + std::to_string(i))->getComponent<Button>()->click();
    }
    const Material* on(const char* part) {
        // Takes a name or a path such as "Target/Off", and has to reach switched-off parts too.
        // The object must exist and carry a renderer, as neither is checked.
        SceneObject* o = w.scene().findIncludingInactive(part);
        return o->getComponent<MeshRenderer>()->material.get();
    }
    MenuWorld w;
};

TEST_F(MaterialShop, LabelsAreFilledAndTheLaterBoughtItemWinsAtStart) {
    w.store().setInt("Batu", 1);
    w.store().setInt("Baja", 1);
    w.store().setInt("Kayu", 2);  // not 1: not applied
    open(0);
    EXPECT_EQ(w.scene().find("Name1")->getComponent<TextLabel>()->text, "Kayu");
    EXPECT_EQ(w.scene().find("Price2")->getComponent<TextLabel>()->text, "300");
    // "Batu" and "Baja" are both flagged 1; "Baja" is later in the list, so its steel is what
    // stays on.
    EXPECT_EQ(on("Target"), kSteel.get());
    EXPECT_EQ(on("Target/Part"), kSteel.get());
    EXPECT_EQ(on("Target/Off"), kOwn.get());  // switched-off parts are skipped
}

TEST_F(MaterialShop, BuyingShowsTheItemAtOnceAndTheListOrderDecidesAfterTheNextLoad) {
    open(1000);
    click(2);
    click(0);
    EXPECT_EQ(on("Target"), kStone.get());
    // 1000 - 300 - 100. Stone was bought last and shows now, but the reload goes by list order,
    // where steel comes after it.
    EXPECT_EQ(w.store().getInt("Uang", 0), 600);
    w.load("menu");
    w.frames(1);
    EXPECT_EQ(on("Target"), kSteel.get());
}

TEST_F(MaterialShop, ABoughtItemOrAFlagOtherThanZeroRefusesAndMoneyMustCoverThePrice) {
    struct Case {
        int money;
        int flag;
        int moneyAfter;
        const Material* shown;
    };
    const Case cases[] = {
        {200, 0, 0, kWood.get()},     // the exact price
        {199, 0, 199, kOwn.get()},    // one short: nothing, silently
        {5000, 1, 5000, kOwn.get()},  // bought already: not even re-applied
        {5000, 2, 5000, kOwn.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.money << " money, flag " << c.flag);
        // Written anew for each case, since the purchase in the first one leaves the flag at 1.
        w.store().setInt("Kayu", c.flag);
        open(c.money);
        // A flag of 1 already dresses the target in wood at load. Putting its own material back
        // lets the check below tell whether the click applied anything.
        w.scene().find("Target")->getComponent<MeshRenderer>()->material = kOwn;
        // Drops what loading may have logged, so that only the click is judged.
        w.tw.logLines->lines.clear();
        click(1);
        EXPECT_EQ(w.store().getInt("Uang", 0), c.moneyAfter);
        // Only the first case buys: 200 - 200 leaves 0 and turns the flag from 0 to 1. In the
        // others the flag keeps its value.
        EXPECT_EQ(w.store().getInt("Kayu", 0), c.flag == 0 && c.moneyAfter == 0 ? 1 : c.flag);
        EXPECT_EQ(on("Target"), c.shown);
        EXPECT_TRUE(w.tw.logLines->lines.empty());
    }
}

TEST_F(MaterialShop, ABoughtItemsButtonSaysOwnedAndIsOffTheOthersStayOnSale) {
    w.store().setInt("Batu", 2);  // any flag but 0 is bought, as buying refuses it
    open(200);
    auto button = [&](int i) {
        return w.scene().find("Buy" + std::to_string(i))->getComponent<Button>();
    };
    // Set after the scene has opened, so "OWNED" can only come from the shop writing the label in
    // a later frame, while an item on sale keeps its "BUY".
    for (int i = 0; i < 3; ++i) button(i)->label = "BUY";
    w.frames(1);
    EXPECT_EQ(button(0)->label, "OWNED");
    EXPECT_FALSE(button(0)->interactable);
    // Costs 200, the whole balance, so the third item stays on sale even though it can't be paid
    // for.
    click(1);
    w.frames(1);
    EXPECT_EQ(button(1)->label, "OWNED");
    EXPECT_FALSE(button(1)->interactable);
    EXPECT_EQ(button(2)->label, "BUY");  // 300, with nothing left: still on sale
    EXPECT_TRUE(button(2)->interactable);
}

TEST_F(MaterialShop, ItemsWithoutTheirButtonAndLabelsAreLeftUnwiredWithOneLine) {
    open(1000, 1);
    EXPECT_EQ(
        w.tw.logLines->count(
            "ShopSkinSystem: 2 item(s) have no button or labels of their own and are not on sale"),
        1);
    // The one item that has its widgets still sells normally.
    click(0);
    EXPECT_EQ(on("Target"), kStone.get());
    // Valid numbers are 0 to 2; one outside the list is reported in the log.
    w.scene().find("Shop")->getComponent<ShopSkinSystem>()->BuyItem(7);
    EXPECT_EQ(w.tw.logLines->count("ShopSkinSystem: no item number 7"), 1);
}

}  // namespace
}  // namespace brawler::test
