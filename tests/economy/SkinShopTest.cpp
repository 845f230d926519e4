/*
 * Runs the skin shop inside small scenes built in memory and checks what a press on a row does to
 * the stored profile, the buttons and the figure's materials. A test writes integers into the
 * profile store, loads a scene by name, lets a frame pass, then presses rows and reads everything
 * back. The store carries over from one scene load to the next while the scene's objects are built
 * anew, so loading again shows which effects were saved and which were only on display. One
 * builder serves the menu and both arenas, so any difference between them comes from the scene's
 * name.
 */
#include <gtest/gtest.h>

#include "common/Qorin_CanvasNotif.h"
#include "economy/ItemUISkin.h"
#include "economy/QorinShopManagerSkin.h"
#include "menu/SquadScript.h"
#include "platform/ui/Image.h"
#include "support/MenuWorld.h"

namespace brawler::test {
namespace {

// The tests compare these by address with what worn() returns, so the catalogue has to hand out
// these same handles.
const AssetRef<Material> kDefault = material("Default"), kRed = material("Red"),
                         kGold = material("Gold"), kNight = material("Night");

// A catalogue of four skins (ids 0, 1, 2, 3; prices 0, 500, 1200, 2500) and, in every scene, the
// shop, a squad component, a notification canvas with panel 0 and one display figure.
std::vector<ItemSkin> catalogue() {
    std::vector<ItemSkin> items(4);
    const AssetRef<Material> looks[] = {kDefault, kRed, kGold, kNight};
    const int prices[] = {0, 500, 1200, 2500};
    // Here an id equals its place in the list, so row(i), price i and the key ItemMaterial_i all
    // speak of the same skin.
    for (int i = 0; i < 4; ++i) {
        items[i].id = i;
        items[i].name = "Skin " + std::to_string(i);
        items[i].price = prices[i];
        items[i].icon.name = "icon" + std::to_string(i);
        items[i].Barang3D = looks[i];
    }
    return items;
}

// Takes the list by value and moves it into the shop: a builder can run once per load, and each
// run needs a list of its own to give away.
void shopScene(Scene& s, std::vector<ItemSkin> items) {
    object(s, "Squad").addComponent<SquadScript>();
    SceneObject& canvas = object(s, "Canvas");
    SceneObject& notice = object(s, "NotEnough", &canvas);
    // Off from the start, so finding it on later means that a press has shown it.
    notice.setActive(false);
    canvas.addComponent<Qorin_CanvasNotif>().ObjNotif = {Ref<SceneObject>(&notice)};
    // Only the generated rows go in here. The template hangs under the canvas instead, otherwise
    // it would count as a child and shift what row(i) finds.
    SceneObject& list = object(s, "List", &canvas);
    // The row template: kept switched off in the scene, its parts wired to its own row.
    SceneObject& row = object(s, "ItemRow", &canvas);
    row.setActive(false);
    auto& ui = row.addComponent<ItemUISkin>();
    ui.itemNameText = &with<TextLabel>(s, "Name", &row);
    ui.itemPriceText = &with<TextLabel>(s, "Price", &row);
    ui.itemIconImage = &with<Image>(s, "Icon", &row);
    ui.buyButton = &with<Button>(s, "Buy", &row);
    auto& shop = object(s, "Shop").addComponent<QorinShopManagerSkin>();
    shop.items = std::move(items);
    shop.itemTemplate = &row;
    shop.itemListParent = &list;
    figure(s, "Display");
}

class SkinShop : public ::testing::Test {
  protected:
    // Only registers the builders and loads nothing, so a test can still write profile keys or
    // replace a builder before its first open().
    void SetUp() override {
        for (const char* name : {"menu", "scene1", "mabar"})
            w.builders[name] = [](Scene& s) { shopScene(s, catalogue()); };
    }
    // Overwrites the stored balance every time, with 0 if none is given, and does so before the
    // load so that the new scene starts with it.
    void open(const char* scene, int money = 0) {
        w.store().setInt("Uang", money);
        w.load(scene);
        w.frames(1);
    }
    // Finds the row by its place in the list, not by id, and afresh on each call: a reference kept
    // over a load would belong to the earlier scene.
    ItemUISkin& row(int i) {
        return *w.scene().find("Canvas/List")->children().at(i)->getComponent<ItemUISkin>();
    }
    bool buyable(int i) { return row(i).buyButton->interactable; }
    std::string label(int i) { return row(i).buyButton->label; }
    SceneObject& display() { return *w.scene().find("Display"); }
    // gtest makes a new fixture for each test, so the profile is shared by the loads within one
    // test but not between tests.
    MenuWorld w;
};

TEST_F(SkinShop, RowsFollowTheCatalogueAndAFreshProfileWearsIdZero) {
    open("menu");
    SceneObject* list = w.scene().find("Canvas/List");
    ASSERT_EQ(list->children().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(row(i).id, i);
        EXPECT_EQ(row(i).itemNameText->text, "Skin " + std::to_string(i));
        EXPECT_EQ(row(i).itemIconImage->sprite, "icon" + std::to_string(i));
        // The rows come from a template that is switched off, so each copy has to be switched on.
        EXPECT_TRUE(row(i).object().activeSelf());
        EXPECT_EQ(buyable(i), i != 0);
        EXPECT_EQ(label(i), i == 0 ? "WORN" : "BUY");
    }
    EXPECT_EQ(row(2).itemPriceText->text, "1200");
    EXPECT_EQ(worn(display(), "Chest"), kDefault.get());
    EXPECT_EQ(worn(display(), "Arm"), kDefault.get());  // switched-off parts too
    EXPECT_EQ(worn(display(), "Head"), nullptr);        // not a skinned mesh
}

// What each row's button says: for sale, owned (bought, or free) or worn.
TEST_F(SkinShop, EachRowSaysWhetherItsSkinIsForSaleOwnedOrWorn) {
    struct Case {
        int flag1, flag2, worn;
        std::vector<std::string> labels;  // rows 0 (free), 1, 2, 3
    };
    const Case cases[] = {
        {0, 0, 0, {"WORN", "BUY", "BUY", "BUY"}},
        {1, 0, 0, {"WORN", "USE", "BUY", "BUY"}},
        {1, 2, 1, {"USE", "WORN", "BUY", "BUY"}},  // only a flag of 1 counts as bought
        {1, 1, 2, {"USE", "USE", "WORN", "BUY"}},
        {0, 0, 3, {"USE", "BUY", "BUY", "WORN"}},  // worn, though never bought: as stored
        {0, 0, 9, {"USE", "BUY", "BUY", "BUY"}},   // a worn id no skin has
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flag1 << c.flag2 << c.worn);
        // All three keys are written in every pass because the store still holds the previous
        // case's values. For {1, 1, 2}, ids 1 and 2 are bought and 2 is worn: row 0 is free and
        // says USE, row 1 USE, row 2 WORN, row 3 BUY.
        w.store().setInt("ItemMaterial_1", c.flag1);
        w.store().setInt("ItemMaterial_2", c.flag2);
        w.store().setInt("selectedSkinIndex", c.worn);
        open("menu");
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(label(i), c.labels[static_cast<std::size_t>(i)]) << i;
            // Only WORN switches a button off. BUY can be pressed even with the balance of 0 that
            // open() sets here.
            EXPECT_EQ(buyable(i), c.labels[static_cast<std::size_t>(i)] != "WORN") << i;
        }
    }
}

TEST_F(SkinShop, UseWearsAnOwnedSkinAndTheRowWornBeforeSaysUseAgain) {
    w.store().setInt("ItemMaterial_1", 1);
    w.store().setInt("selectedSkinIndex", 1);
    open("menu", 700);
    row(0).OnBuyButtonClick();  // free: USE wears it, nothing is paid
    // The fallback is -1 because a missing key read with 0 would look just like id 0 being worn.
    EXPECT_EQ(w.store().getInt("selectedSkinIndex", -1), 0);
    EXPECT_EQ(w.store().getInt("ItemMaterial_0", 0), 1);
    EXPECT_EQ(w.store().getInt("Uang", 0), 700);
    EXPECT_EQ(worn(display(), "Chest"), kDefault.get());
    // The store and the figure are checked right after the press, but the labels of both rows only
    // after a frame.
    w.frames(1);
    EXPECT_EQ(label(0), "WORN");
    EXPECT_EQ(label(1), "USE");
    row(1).OnBuyButtonClick();
    EXPECT_EQ(w.store().getInt("selectedSkinIndex", -1), 1);
    EXPECT_EQ(worn(display(), "Chest"), kRed.get());
    w.frames(1);
    EXPECT_EQ(label(0), "USE");
    EXPECT_EQ(label(1), "WORN");
    EXPECT_EQ(w.store().getInt("Uang", 0), 700);
    row(1).OnBuyButtonClick();  // worn already: nothing
    row(3).OnBuyButtonClick();  // 2500, short: the notice, nothing worn
    EXPECT_EQ(w.store().getInt("selectedSkinIndex", -1), 1);
    EXPECT_EQ(label(3), "BUY");
}

TEST_F(SkinShop, BuyingAtTheExactPriceLeavesNothingAndWearsTheSkinOneShortShowsTheNotice) {
    struct Case {
        int money;
        bool bought;
    };
    // The two sides of the limit for a price of 1200: a balance of 1200 is enough and leaves 0,
    // while 1199 buys nothing and stays 1199.
    for (const Case c : {Case{1200, true}, Case{1199, false}}) {
        SCOPED_TRACE(c.money);
        w.store().setInt("ItemMaterial_2", 0);
        w.store().setInt("selectedSkinIndex", 0);
        open("menu", c.money);
        row(2).OnBuyButtonClick();
        EXPECT_EQ(w.store().getInt("Uang", 0), c.bought ? 0 : c.money);
        // The squad component holds the balance too, and it must agree with the stored one after
        // the press.
        EXPECT_EQ(SquadScript::instance->money, c.bought ? 0 : c.money);
        EXPECT_EQ(w.store().getInt("ItemMaterial_2", 0), c.bought ? 1 : 0);
        EXPECT_EQ(w.store().getInt("selectedSkinIndex", 0), c.bought ? 2 : 0);
        EXPECT_EQ(buyable(2), !c.bought);
        EXPECT_EQ(label(2), c.bought ? "WORN" : "BUY");
        EXPECT_EQ(w.tw.logLines->count("Duit anda belom cukup"), c.bought ? 0 : 1);
        w.frames(2);
        // The lookup has to reach inactive objects, since after a purchase the notice is still
        // switched off.
        EXPECT_EQ(w.scene().findIncludingInactive("Canvas/NotEnough")->activeSelf(), !c.bought);
        EXPECT_EQ(worn(display(), "Chest"), kDefault.get());  // buying changes no material
        // The log spans both cases, so it is emptied to make each count that of a single press.
        w.tw.logLines->lines.clear();
    }
}

TEST_F(SkinShop, APreviewIsNotWornAfterLeavingTheMenuButABoughtSkinIs) {
    w.store().setInt("ItemMaterial_1", 1);
    w.store().setInt("selectedSkinIndex", 1);
    open("menu");
    row(3).OnItemClick();  // not bought: only a preview
    EXPECT_EQ(worn(display(), "Chest"), kNight.get());
    EXPECT_EQ(w.store().getInt("selectedSkinIndex", 0), 1);
    w.load("scene1");
    w.frames(1);
    // The figure is new in this scene, so its material can only come from the stored id 1, which
    // is red, and not from the preview.
    EXPECT_EQ(worn(display(), "Chest"), kRed.get());
    w.load("menu");
    w.frames(1);
    row(3).OnItemClick();  // still only a preview
    EXPECT_EQ(w.store().getInt("selectedSkinIndex", 0), 1);
    row(0).OnItemClick();  // id 0 is free, so owned: clicking it wears it
    EXPECT_EQ(w.store().getInt("selectedSkinIndex", -1), 0);
    // Set directly in the store without reloading the menu; 1200 is exactly the price of row 2.
    w.store().setInt("Uang", 1200);
    w.frames(1);
    row(2).OnBuyButtonClick();
    row(2).OnItemClick();  // bought now: clicking it wears it
    EXPECT_EQ(w.store().getInt("selectedSkinIndex", 0), 2);
    w.load("scene1");
    w.frames(1);
    EXPECT_EQ(worn(display(), "Chest"), kGold.get());
}

TEST_F(SkinShop, InTheArenasEveryPlayerFighterWearsTheSkinEveryFrameLateComersIncluded) {
    // Skin 3 is never marked as bought here: the worn id alone decides what the fighters wear.
    w.store().setInt("selectedSkinIndex", 3);
    for (const char* arena : {"scene1", "mabar"}) {
        SCOPED_TRACE(arena);
        open(arena);
        EXPECT_EQ(worn(display(), "Chest"), kNight.get());
        SceneObject& late = figure(w.scene(), "Joiner");
        // Painted over on purpose: only a shop that applies the skin again after its start can
        // bring the night material back in the next frame.
        display().findChild("Chest")->getComponent<MeshRenderer>()->material = kRed;
        w.frames(1);
        EXPECT_EQ(worn(late, "Chest"), kNight.get());
        EXPECT_EQ(worn(late, "Arm"), kNight.get());
        EXPECT_EQ(worn(display(), "Chest"), kNight.get());
    }
    open("menu");  // the menu only applies it at start
    display().findChild("Chest")->getComponent<MeshRenderer>()->material = kRed;
    w.frames(1);
    EXPECT_EQ(worn(display(), "Chest"), kRed.get());
}

TEST_F(SkinShop, AnUnknownWornIdAppliesNothingAndASharedIdFindsTheFirst) {
    w.store().setInt("selectedSkinIndex", 9);
    open("scene1");
    EXPECT_EQ(worn(display(), "Chest"), nullptr);
    auto items = catalogue();
    // The ids are now 0, 1, 2, 1. A search for 1 must stop at the second entry, red, and not go on
    // to the fourth, night.
    items[3].id = 1;  // shares id 1 with the red skin, later in the list
    w.builders["scene1"] = [items](Scene& s) { shopScene(s, items); };
    w.store().setInt("selectedSkinIndex", 1);
    open("scene1");
    EXPECT_EQ(worn(display(), "Chest"), kRed.get());
}

TEST_F(SkinShop, WithoutASquadComponentNothingIsBoughtAndNothingBreaks) {
    w.builders["menu"] = [](Scene& s) {
        shopScene(s, catalogue());
        s.remove(*s.find("Squad"));
    };
    open("menu", 5000);
    // The instance is static and not part of the scene, so it is cleared by hand as well as
    // removing the object. The 5000 would cover the price of 500, so a lack of money cannot be
    // what stops the purchase.
    SquadScript::instance = nullptr;
    row(1).OnBuyButtonClick();
    EXPECT_TRUE(buyable(1));
    EXPECT_EQ(w.store().getInt("Uang", 0), 5000);
    EXPECT_EQ(w.store().getInt("ItemMaterial_1", 0), 0);
}

TEST_F(SkinShop, UpdateBodyFromTagCollectsTheSkinnedMeshOfEachSkinObject) {
    open("menu");
    Scene& s = w.scene();
    SceneObject& a = object(s, "A");
    a.setTag("Skin");
    auto& am = a.addComponent<MeshRenderer>();
    am.skinned = true;
    object(s, "B").setTag("Skin");  // no mesh: skipped
    ItemSkin item;
    item.UpdateBodyFromTag(s);
    // The display figure's skinned parts are in this scene too, so a count of one also shows that
    // they are not collected.
    ASSERT_EQ(item.Body.size(), 1u);
    EXPECT_EQ(item.Body[0].get(), &am);
}

}  // namespace
}  // namespace brawler::test
