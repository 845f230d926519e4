#pragma once
// The online arena's manager as the enemies reach it: each enemy that dies and is removed there
// reports itself. The manager lives in the match layer above the enemies, so they see it only
// through this interface and its class-wide handle, which the manager sets at start.
#include "platform/core/Component.h"

namespace brawler {

class EnemyTally {
  public:
    virtual ~EnemyTally() = default;
    virtual void OnEnemyDestroyed(SceneObject& enemy) = 0;

    // The current arena's manager (GameManager::Instance); reads null once its scene is gone.
    static inline Ref<Component> online;
    static EnemyTally* current() { return dynamic_cast<EnemyTally*>(online.get()); }
};

}  // namespace brawler
