/*
 * Passes button presses to the current fighter's action methods, which do their own checks; while
 * no fighter is set as the static instance, a press does nothing.
 */
#include "fighter/UIControl.h"

#include "fighter/L_P_Controller.h"
#include "platform/core/Register.h"

namespace brawler {

void UIControl::Attack() {
    if (auto* p = L_P_Controller::instance.get()) p->v_Nyerang();
}
void UIControl::Skill() {
    if (auto* p = L_P_Controller::instance.get()) p->v_Skill1();
}
void UIControl::Lompat() {
    if (auto* p = L_P_Controller::instance.get()) p->v_Lompat();
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(UIControl) {
    t.op("Attack", &UIControl::Attack);
    t.op("Skill", &UIControl::Skill);
    t.op("Lompat", &UIControl::Lompat);
}
