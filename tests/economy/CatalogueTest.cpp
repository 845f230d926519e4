#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace brawler::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The fields of every component of type in the tree of objects.
void collect(const Json& objects, const std::string& type, std::vector<Json>& out) {
    for (const Json& o : objects) {
        for (const Json& c : o.value("components", Json::array()))
            if (c.value("type", "") == type) out.push_back(c.value("fields", Json::object()));
        collect(o.value("children", Json::array()), type, out);
    }
}

std::vector<Json> componentsIn(const fs::path& scene, const std::string& type) {
    std::ifstream in(scene);
    std::vector<Json> out;
    collect(Json::parse(in).at("objects"), type, out);
    return out;
}

// "material:SkinGold" -> assets/materials/SkinGold.json, "sprite:skin_4" -> sprites/skin_4.png.
bool assetExists(const std::string& ref) {
    const auto colon = ref.find(':');
    if (colon == std::string::npos) return false;
    const std::string kind = ref.substr(0, colon), name = ref.substr(colon + 1);
    const fs::path root = BRAWLER_ASSETS_DIR;
    if (kind == "material") return fs::is_regular_file(root / "materials" / (name + ".json"));
    if (kind == "sprite") return fs::is_regular_file(root / "sprites" / (name + ".png"));
    return false;
}

// Every scene with a skin shop (the menu and both arenas) sells the same skins, in the same
// order at the same prices, so a skin bought in the menu is the one worn in the arenas.
TEST(Catalogue, EveryScenesSkinShopShowsTheSameSkins) {
    std::map<std::string, Json> shops;
    for (const auto& f : fs::directory_iterator(fs::path(BRAWLER_ASSETS_DIR) / "scenes")) {
        if (f.path().extension() != ".json") continue;
        const std::vector<Json> found = componentsIn(f.path(), "QorinShopManagerSkin");
        ASSERT_LE(found.size(), 1u) << f.path();
        if (!found.empty()) shops[f.path().stem().string()] = found[0].value("items", Json());
    }
    for (const char* scene : {"menu", "scene1", "mabar"}) ASSERT_TRUE(shops.count(scene)) << scene;
    const Json& menu = shops.at("menu");
    ASSERT_TRUE(menu.is_array());
    ASSERT_FALSE(menu.empty());
    for (const auto& [scene, items] : shops)
        EXPECT_EQ(items, menu) << scene << " differs from menu";
    for (const Json& item : menu) {
        EXPECT_TRUE(assetExists(item.value("Barang3D", ""))) << item.dump();
        EXPECT_TRUE(assetExists(item.value("icon", ""))) << item.dump();
    }
}

// The pedestal's shop sells looks that exist.
TEST(Catalogue, ThePedestalShopsMaterialsExist) {
    const fs::path menu = fs::path(BRAWLER_ASSETS_DIR) / "scenes" / "menu.json";
    const std::vector<Json> shops = componentsIn(menu, "ShopSkinSystem");
    ASSERT_EQ(shops.size(), 1u);
    const Json items = shops[0].value("items", Json::array());
    ASSERT_FALSE(items.empty());
    for (const Json& item : items) EXPECT_TRUE(assetExists(item.value("newMaterial", ""))) << item;
}

}  // namespace
}  // namespace brawler::test
