#include "utilities/CameraAnimation.h"

#include "platform/animation/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/Register.h"
#include "platform/core/Scene.h"

namespace brawler {

void CameraAnimation::onCreate() {
    _animation = getComponent<ClipPlayer>();
}

void CameraAnimation::onStart() {
    if (!animationClip) return;
    if (!_animation) {
        log().error("CameraAnimation on " + object().path() + " has no ClipPlayer; clip " +
                    animationClip.name + " not played");
        return;
    }
    // Registered under the clip's own name, so a clip the player already has under that name is
    // replaced.
    const std::string name = animationClip->name;
    _animation->addClip(animationClip, name);
    _animation->setSpeed(name, animationSpeed);
    _animation->play(name);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(CameraAnimation) {
    t.field("animationClip", &CameraAnimation::animationClip);
    t.field("animationSpeed", &CameraAnimation::animationSpeed);
}
