#pragma once
// Registers the layout fields every interface element shares.
#include "platform/core/Register.h"
#include "platform/ui/UIElement.h"

namespace brawler {

template <class T>
void registerElementFields(TypeBuilder<T>& t) {
    t.field("anchor", &T::anchor);
    t.field("pivot", &T::pivot);
    t.field("offset", &T::offset);
    t.field("size", &T::size);
    t.field("color", &T::color);
    t.field("raycastTarget", &T::raycastTarget);
    t.field("portrait", &T::portrait);
    t.field("stretch", &T::stretch);
}

}  // namespace brawler
