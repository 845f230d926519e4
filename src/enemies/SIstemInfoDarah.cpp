/*
 * Shows a health label and lets it hide itself again. UpdateText activates the object and writes
 * the values, while onUpdate runs the timer down each frame and deactivates the object once it has
 * gone below zero.
 */
#include "enemies/SIstemInfoDarah.h"

#include "common/Format.h"
#include "platform/core/Register.h"
#include "platform/core/Scene.h"

namespace brawler {

void SIstemInfoDarah::onUpdate() {
    // Zero still counts as running, so the label is hidden on the first frame that finds the timer
    // already negative.
    if (TimerSaatIni >= 0.0f) {
        TimerSaatIni -= static_cast<float>(deltaTime());
    } else {
        TimerSaatIni = 5.0f;
        object().setActive(false);
    }
}

void SIstemInfoDarah::UpdateText(const std::string& nama, float darah, float maxDarah) {
    object().setActive(true);  // a fresh countdown only when it was hidden
    DarahSaatIni = darah;
    DarahMax = maxDarah;
    if (GambarDarah) GambarDarah->setFillAmount(darah / maxDarah);
    if (TeksNama) TeksNama->text = nama;
    if (TeksDarah) TeksDarah->text = formatNumber(DarahSaatIni) + " / " + formatNumber(DarahMax);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(SIstemInfoDarah) {
    t.field("TeksNama", &SIstemInfoDarah::TeksNama);
    t.field("TeksDarah", &SIstemInfoDarah::TeksDarah);
    t.field("GambarDarah", &SIstemInfoDarah::GambarDarah);
    t.field("DarahSaatIni", &SIstemInfoDarah::DarahSaatIni);
    t.field("DarahMax", &SIstemInfoDarah::DarahMax);
    t.field("TimerSaatIni", &SIstemInfoDarah::TimerSaatIni);
}
