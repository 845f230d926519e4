#pragma once
// The fields of a hit rule, for the registration of each record type built on DamageRule.
#include <type_traits>

#include "common/DamageRule.h"
#include "platform/core/Register.h"
#include "platform/data/EventHookCodec.h"

namespace brawler {

template <class T>
void describeDamageRule(TypeBuilder<T>& t) {
    static_assert(std::is_base_of_v<DamageRule, T>);
    t.field("NamaTag", &DamageRule::NamaTag);
    t.field("IsObjHasParent", &DamageRule::IsObjHasParent);
    t.field("IsLangsungHancur", &DamageRule::IsLangsungHancur);
    t.field("CustomDMG", &DamageRule::CustomDMG);
    t.field("CustomKnock", &DamageRule::CustomKnock);
    t.field("CustomSuara", &DamageRule::CustomSuara);
    t.field("ParticleEffect", &DamageRule::ParticleEffect);
    t.field("OnDamaged", &DamageRule::OnDamaged);
}

}  // namespace brawler
