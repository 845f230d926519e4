#pragma once
// Attack, skill and jump buttons, forwarded to the player's fighter.
#include "platform/core/Component.h"

namespace brawler {

class UIControl : public Component {
  public:
    void Attack();
    void Skill();
    void Lompat();
};

}  // namespace brawler
