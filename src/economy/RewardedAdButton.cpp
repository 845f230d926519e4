/*
 * Keeps a button's label, and unless told otherwise its interactable state, in step with whether a
 * rewarded ad is ready. Refresh asks the ad service anew on each call, so nothing about the ad is
 * remembered between frames.
 */
#include "economy/RewardedAdButton.h"

#include "platform/ads/AdsService.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/os/Translator.h"
#include "platform/ui/Button.h"

namespace brawler {

const char* const RewardedAdButton::kLoading = shownText("LOADING AD...");

Button* RewardedAdButton::target() const {
    if (Button* b = button.get()) return b;
    return object().getComponent<Button>();
}

void RewardedAdButton::onStart() {
    // Must precede Refresh, which overwrites the label this copies. A label set beforehand is
    // kept.
    if (Button* b = target(); b && readyLabel.empty()) readyLabel = b->label;
    Refresh();
}

bool RewardedAdButton::adReady() const {
    const AdsService* ads = world().findService<AdsService>();
    // Without an ad service the answer is no, and the button stays in its loading state.
    return ads && ads->isRewardedReady();
}

void RewardedAdButton::Refresh() {
    Button* b = target();
    if (!b) return;
    const bool ready = adReady();
    // For example, with no ad ready a locked button shows readyLabel and an unlocked one
    // loadingLabel.
    if (keepsInteractable) {
        // Locked by the ad component: its own label; unlocked: whether an ad is there.
        b->label = !b->interactable || ready ? readyLabel : loadingLabel;
        return;
    }
    b->label = ready ? readyLabel : loadingLabel;
    b->SetInteractable(ready);
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(RewardedAdButton) {
    t.field("button", &RewardedAdButton::button);
    t.field("readyLabel", &RewardedAdButton::readyLabel);
    t.field("loadingLabel", &RewardedAdButton::loadingLabel);
    t.field("keepsInteractable", &RewardedAdButton::keepsInteractable);
    t.op("Refresh", &RewardedAdButton::Refresh);
}
