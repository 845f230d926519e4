#pragma once
// A fist, foot or smash volume of the player's fighter that also counts for the combo: what its
// trigger volume meets is what the fighter's ComboCount counts. The volume is on only while a
// swing has it on, so the count rises with the blows that land, not with enemies walking up.
#include "platform/core/Component.h"

namespace brawler {

class ComboCount;

class ComboHitbox : public Component {
  public:
    void onTriggerEnter(Collider& other) override;

  private:
    ComboCount* counter();
    Ref<ComboCount> counter_;
};

}  // namespace brawler
