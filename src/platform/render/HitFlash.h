#pragma once
// Flashes every mesh of its object and the object's children at once: a whole fighter lights up
// when a hook (a hit) calls Flash.
#include "platform/core/Component.h"

namespace brawler {

class HitFlash : public Component {
  public:
    float seconds = 0.15f;  // used when Flash is called with 0 or less

    void Flash(float forSeconds);
};

}  // namespace brawler
