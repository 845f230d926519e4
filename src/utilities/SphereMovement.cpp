#include "utilities/SphereMovement.h"

#include "platform/core/Log.h"
#include "platform/core/Register.h"
#include "platform/core/Scene.h"
#include "platform/physics/RigidBody.h"

namespace brawler {

void SphereMovement::onStart() {
    rb = getComponent<RigidBody>();
    if (!rb)
        log().error("SphereMovement on " + object().path() +
                    " has no RigidBody; it stays where it is");
}

// Each frame, not each physics step: the target is one frame's distance from where the last step
// left the body, so a frame without a step only renews the target (at 60 frames a second the body
// covers about five sixths of `speed`).
void SphereMovement::onUpdate() {
    const Vec3 p = transform().position();
    if (p.y >= maxHeight)
        direction.value = -1.0f;
    else if (p.y <= minHeight)
        direction.value = 1.0f;
    if (rb)
        rb->movePosition(p + Vec3(0.0f, 1.0f, 0.0f) * direction.value * speed *
                                 static_cast<float>(deltaTime()));
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(SphereMovement) {
    t.field("speed", &SphereMovement::speed);
    t.field("maxHeight", &SphereMovement::maxHeight);
    t.field("minHeight", &SphereMovement::minHeight);
    t.field("direction", &SphereMovement::direction);
}
