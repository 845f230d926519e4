/*
 * Registers the shop item as a record, tying its members to text names.
 */
#include "economy/Item.h"

#include "platform/core/Register.h"

using namespace brawler;
BRAWLER_RECORD(Item, "Item") {
    t.field("itemName", &Item::itemName);
    t.field("itemPrice", &Item::itemPrice);
    t.field("newMaterial", &Item::newMaterial);
}
