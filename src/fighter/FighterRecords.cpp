/*
 * Gives the fighter's health, damage and pickup records their field keys, so that scene data can
 * fill them by name; a renamed key no longer matches data written under the old one.
 */
#include "fighter/FighterRecords.h"

#include "common/DamageRuleFields.h"
#include "platform/core/Register.h"
#include "platform/data/EventHookCodec.h"

using namespace brawler;

BRAWLER_RECORD(DataPlayer, "DataPlayer") {
    t.field("HP", &DataPlayer::HP);
    t.field("MaxHp", &DataPlayer::MaxHp);
}

BRAWLER_RECORD(Damaged, "Damaged") {
    describeDamageRule(t);
}

BRAWLER_RECORD(Collectable, "Collectable") {
    t.field("NamaTag", &Collectable::NamaTag);
    t.field("IsObjHasParent", &Collectable::IsObjHasParent);
    t.field("TambahScore", &Collectable::TambahScore);
    t.field("TambahUang", &Collectable::TambahUang);
    t.field("CustomSuara", &Collectable::CustomSuara);
    t.field("OnCollected", &Collectable::OnCollected);
}
