/*
 * Looks up the main camera once at start and faces that one from then on, keeping the object
 * upright; without a camera it does nothing.
 */
#include "enemies/HadapPlayer.h"

#include "platform/core/Register.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"

namespace brawler {

void HadapPlayer::onStart() {
    Camera* cam = Camera::main(scene());
    cameraMain = cam ? &cam->object() : nullptr;
}

void HadapPlayer::onUpdate() {
    if (!lookToCamera || !cameraMain) return;
    transform().lookAt(cameraMain->transform().position());
    const Vec3 e = transform().localEulerAngles();
    // lookAt may tilt the object as well, so angles of 20, 135, 0 become 0, 135, 0.
    transform().setLocalEulerAngles({0.0f, e.y, 0.0f});
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(HadapPlayer) {
    t.field("lookToCamera", &HadapPlayer::lookToCamera);
    t.field("cameraMain", &HadapPlayer::cameraMain);
}
