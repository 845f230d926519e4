#pragma once
// Adds a box, sphere or capsule collider of the authored size when the scene starts.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace brawler {

class Collider;

enum class ColliderType { Box = 0, Sphere = 1, Capsule = 2 };

class ColliderScript : public Component {
  public:
    ColliderType colliderType = ColliderType::Box;
    Vec3 colliderSize{1.0f};
    Vec3 colliderCenter{0.0f};
    Ref<Collider> colliderComponent;

    void onCreate() override;
    void onStart() override;
};

}  // namespace brawler
