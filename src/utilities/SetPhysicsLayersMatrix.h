#pragma once
// Switches off collisions within physics layer 2 when created.
#include "platform/core/Component.h"

namespace brawler {

class SetPhysicsLayersMatrix : public Component {
  public:
    void onCreate() override;
};

}  // namespace brawler
