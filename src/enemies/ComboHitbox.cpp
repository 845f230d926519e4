#include "enemies/ComboHitbox.h"

#include "enemies/ComboCount.h"
#include "platform/core/Register.h"
#include "platform/core/Scene.h"

namespace brawler {

// The counter sits on the same fighter (the scene puts it there; a fighter without one, online or
// in the menu, counts nothing).
ComboCount* ComboHitbox::counter() {
    if (!counter_) {
        SceneObject* root = &object();
        while (root->parent()) root = root->parent();
        counter_ = root->getComponentInChildren<ComboCount>(true);
    }
    return counter_.get();
}

void ComboHitbox::onTriggerEnter(Collider& other) {
    ComboCount* c = counter();
    if (c && c->enabled() && c->object().activeInHierarchy()) c->onTriggerEnter(other);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(ComboHitbox) {
    (void)t;
}
