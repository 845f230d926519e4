/*
 * Turns trigger contacts with enemy-tagged objects into a running count that is drawn on a label
 * and saved to the profile as it rises. A contact made while the player's fighter is triggered
 * clears the count instead, and the late update clears it and hides the label for as long as that
 * flag stays up.
 */
#include "enemies/ComboCount.h"

#include "common/Names.h"
#include "common/ProfileKeys.h"
#include "fighter/L_P_Controller.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/os/Translator.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/ProfileService.h"

namespace brawler {

void ComboCount::show(bool on) {
    if (comboText) comboText->object().setActive(on);
}

void ComboCount::setText(const char* format, const std::string& value) {
    if (comboText) comboText->setComposed(format, {value});
}

void ComboCount::store(int value) {
    ProfileStore& s = world().service<ProfileService>().store();
    s.setInt(profile::kComboCount, value);
    s.save();
}

bool ComboCount::playerHit() const {
    // With no fighter instance this answers false, so contacts go on counting.
    const L_P_Controller* p = L_P_Controller::instance.get();
    return p && p->isTriggered;
}

void ComboCount::onEnable() {
    // The count resumes from the profile, with 0 where nothing is stored.
    comboCount = world().service<ProfileService>().store().getInt(profile::kComboCount, 0);
    setText(shownText("Combo: %s"), std::to_string(comboCount));
    show(true);
}

void ComboCount::onTriggerEnter(Collider& other) {
    if (!other.object().compareTag(names::kTagEnemy)) return;
    if (playerHit()) {
        comboCount = 0;
        setText(shownText("Combo: %s"), "");
        show(false);
        return;
    }
    // Raised before the save and the text so both carry the new value: 4 becomes 5 in the profile
    // and on the label.
    ++comboCount;
    store(comboCount);
    show(true);
    setText(shownText("Combo: %s"), std::to_string(comboCount));
}

void ComboCount::onLateUpdate() {
    if (playerHit()) {
        store(comboCount);
        comboCount = 0;
        setText(shownText("Combo: %s"), "");
        show(false);
    } else {
        show(true);
    }
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(ComboCount) {
    t.field("comboText", &ComboCount::comboText);
    t.field("comboCount", &ComboCount::comboCount);
}
