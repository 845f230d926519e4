/*
 * Each enable starts a wait of Timer seconds, after which the whole object is switched off, not
 * just this component.
 */
#include "enemies/L_AutoClose.h"

#include "platform/core/Register.h"
#include "platform/core/SceneObject.h"

namespace brawler {

Routine L_AutoClose::AutoClose() {
    co_await wait(Timer);
    object().setActive(false);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(L_AutoClose) {
    t.field("Timer", &L_AutoClose::Timer);
}
