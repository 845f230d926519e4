/*
 * Builds the match figures by watching the world each frame: time from the clock, defeated enemies
 * from the Dead flag on tagged objects, and money from rises in the saved balance. The frame that
 * finds the K.O. screen active is still counted; then the figures are written and later updates
 * return at once.
 */
#include "enemies/MatchSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Names.h"
#include "common/ProfileKeys.h"
#include "enemies/AIMusuhController.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"
#include "platform/net/NetworkView.h"
#include "platform/prefs/ProfileService.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

// Rounds to whole seconds before splitting, so 59.6 gives 1:00 and not 0:60. Negative, infinite or
// NaN input gives 0:00.
std::string MatchSummary::clock(double s) {
    const long total = std::lround(std::max(0.0, std::isfinite(s) ? s : 0.0));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

void MatchSummary::onStart() {
    startedAt_ = world().time();
    // The balance brought into the match is the baseline, so only later rises count.
    lastMoney_ = world().service<ProfileService>().store().getInt(profile::kMoney, 0);
}

// Handles, not addresses: a new enemy may take a fallen one's memory.
void MatchSummary::countFallen() {
    std::erase_if(fallen_, [](const Ref<AIMusuhController>& r) { return !r; });
    for (SceneObject* o : scene().findAllWithTag(names::kTagEnemy)) {
        AIMusuhController* e = o->getComponent<AIMusuhController>();
        if (!e || !e->Dead) continue;
        // An enemy without a network view counts as this player's own.
        if (const auto* view = o->getComponent<NetworkView>(); view && !view->isMine()) continue;
        const Ref<AIMusuhController> ref(e);
        // A dead enemy can stay in the scene for many frames; its handle in fallen_ keeps it from
        // being counted again.
        if (std::find(fallen_.begin(), fallen_.end(), ref) != fallen_.end()) continue;
        fallen_.push_back(ref);
        ++defeated;
    }
}

void MatchSummary::onUpdate() {
    if (over) return;
    seconds = world().time() - startedAt_;
    countFallen();
    // Money only rises in a match by what is picked up; whatever else moves it is not counted.
    const int money = world().service<ProfileService>().store().getInt(profile::kMoney, 0);
    // A balance going 100, 130, 90, 95 adds 30 and then 5: the drop is not subtracted, and the
    // baseline follows it down so the next rise counts in full.
    if (money > lastMoney_) moneyPickedUp += money - lastMoney_;
    lastMoney_ = money;
    // Without a koScreen the count simply goes on.
    const SceneObject* screen = koScreen.get();
    if (screen && screen->activeInHierarchy()) {
        over = true;
        ShowFigures();
    }
}

void MatchSummary::ShowFigures() {
    // Figures, drawn as they are in every language.
    if (TextLabel* l = timeText.get()) l->setVerbatim(clock(seconds));
    if (TextLabel* l = defeatedText.get()) l->setVerbatim(std::to_string(defeated));
    if (TextLabel* l = moneyText.get()) l->setVerbatim(std::to_string(moneyPickedUp));
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(MatchSummary) {
    t.field("koScreen", &MatchSummary::koScreen);
    t.field("timeText", &MatchSummary::timeText);
    t.field("defeatedText", &MatchSummary::defeatedText);
    t.field("moneyText", &MatchSummary::moneyText);
    t.field("seconds", &MatchSummary::seconds);
    t.field("defeated", &MatchSummary::defeated);
    t.field("moneyPickedUp", &MatchSummary::moneyPickedUp);
    t.field("over", &MatchSummary::over);
    t.op("ShowFigures", &MatchSummary::ShowFigures);
}
