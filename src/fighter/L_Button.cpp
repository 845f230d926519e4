/*
 * Passes button presses to the player's fighter and draws health as a bar and a text. A press does
 * nothing while there is no fighter instance. The last health figures drawn are kept in fields,
 * which is what the stream sends.
 */
#include "fighter/L_Button.h"

#include "common/Format.h"
#include "fighter/L_P_Controller.h"
#include "platform/core/Register.h"
#include "platform/os/Translator.h"

namespace brawler {

void L_Button::btn_hit() {
    if (auto* p = L_P_Controller::instance.get()) p->v_Nyerang();
}
void L_Button::Skill() {
    if (auto* p = L_P_Controller::instance.get()) p->v_Skill1();
}
void L_Button::Lompat() {
    if (auto* p = L_P_Controller::instance.get()) p->v_Lompat();
}

void L_Button::UpdateText(float darah, float maxDarah) {
    DarahSaatIni = darah;
    DarahMax = maxDarah;
    // The bar takes a share, not points: 30 of 120 fills it to 0.25.
    if (GambarDarah) GambarDarah->setFillAmount(darah / maxDarah);
    if (TeksDarah)
        TeksDarah->setComposed(shownText("%s / %s HP"),
                               {formatNumber(darah), formatNumber(maxDarah)});
}

void L_Button::onStreamWrite(StateStream& s) {
    // Current health goes first, then the maximum; onStreamRead takes them in the same order, so
    // the two must change together.
    s.send(DarahSaatIni);
    s.send(DarahMax);
}

// Received values are kept but not drawn: the bar changes only through UpdateText.
void L_Button::onStreamRead(StateStream& s) {
    // Both values are taken off the stream before either is checked, so one that is not a number
    // leaves its own field unchanged and does not shift the other.
    const Json a = s.receive();
    const Json b = s.receive();
    if (a.is_number()) DarahSaatIni = a.get<float>();
    if (b.is_number()) DarahMax = b.get<float>();
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(L_Button) {
    t.field("TeksDarah", &L_Button::TeksDarah);
    t.field("GambarDarah", &L_Button::GambarDarah);
    t.field("DarahSaatIni", &L_Button::DarahSaatIni);
    t.field("DarahMax", &L_Button::DarahMax);
    t.op("btn_hit", &L_Button::btn_hit);
    t.op("Skill", &L_Button::Skill);
    t.op("Lompat", &L_Button::Lompat);
}
