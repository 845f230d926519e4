#pragma once
// A hit rule shared by the player's fighter and the computer fighters: what a contact with an
// object carrying NamaTag does. Each fighter keeps its own record type (the scene files and the
// registry know them under two names); both are this rule.
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Handle.h"
#include "platform/core/SceneObject.h"
#include "platform/data/AssetRef.h"
#include "platform/data/EventHook.h"

namespace brawler {

struct DamageRule {
    using IsRecord = void;
    std::string NamaTag;
    bool IsObjHasParent = false;
    bool IsLangsungHancur = false;
    int CustomDMG = 0;
    float CustomKnock = 0.0f;
    AssetRef<AudioClip> CustomSuara;
    Ref<SceneObject> ParticleEffect;
    EventHook OnDamaged;
};

}  // namespace brawler
