#pragma once
// One item of the material shop: its name (also the profile key of its bought flag), its price
// and the material it puts on the shop's object.
#include <string>

#include "platform/data/AssetRef.h"
#include "platform/render/Material.h"

namespace brawler {

struct Item {
    using IsRecord = void;
    std::string itemName;
    int itemPrice = 0;
    AssetRef<Material> newMaterial;
};

}  // namespace brawler
