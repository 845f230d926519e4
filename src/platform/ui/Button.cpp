#include "platform/ui/Button.h"

#include "platform/data/EventHookCodec.h"
#include "platform/ui/UIFields.h"

namespace brawler {

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.fire();
    return true;
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(Button) {
    registerElementFields(t);
    t.field("interactable", &Button::interactable);
    t.field("onClick", &Button::onClick);
    t.field("label", &Button::label);
    t.op("SetInteractable", &Button::SetInteractable);
}
