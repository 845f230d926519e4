#pragma once
// The player fighter's plain records: its health and the rules for what hurts it and what it
// picks up. Filled in the scene file.
#include <string>

#include "common/DamageRule.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Handle.h"
#include "platform/core/SceneObject.h"
#include "platform/data/AssetRef.h"
#include "platform/data/EventHook.h"

namespace brawler {

struct DataPlayer {
    using IsRecord = void;
    int HP = 100;
    int MaxHp = 100;
};

// What a contact with an object carrying NamaTag does to the fighter.
struct Damaged : DamageRule {};

// What picking up an object carrying NamaTag gives.
struct Collectable {
    using IsRecord = void;
    std::string NamaTag;
    bool IsObjHasParent = false;
    int TambahScore = 0;
    int TambahUang = 0;
    AssetRef<AudioClip> CustomSuara;
    EventHook OnCollected;
};

}  // namespace brawler
