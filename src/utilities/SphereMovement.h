#pragma once
// Moves a body up and down between two heights.
#include "platform/animation/Readout.h"
#include "platform/core/Component.h"

namespace brawler {

class RigidBody;

class SphereMovement : public Component {
  public:
    float speed = 5.0f;
    float maxHeight = 5.0f;
    float minHeight = 0.0f;
    Ref<RigidBody> rb;
    // +1 going up, -1 going down; shown in dumps, kept by the component.
    Readout<float> direction{1.0f};

    void onStart() override;
    void onUpdate() override;
};

}  // namespace brawler
