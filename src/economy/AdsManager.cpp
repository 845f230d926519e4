/*
 * Connects the reward button and the player's money to the ads service. Creation initializes the
 * service if needed, and start sets up its SDK and requests a rewarded ad. While enabled, the
 * component listens for completed and skipped ads; a completed one adds the reward to the stored
 * balance, a skipped one only logs.
 */
#include "economy/AdsManager.h"

#include "common/Names.h"
#include "common/ProfileKeys.h"
#include "platform/ads/AdsService.h"
#include "platform/core/Register.h"
#include "platform/core/Saturate.h"
#include "platform/core/World.h"
#include "platform/prefs/ProfileService.h"
#include "platform/ui/Button.h"

namespace brawler {

// With activate false the object's visibility stays as it was; this never hides the button. An
// empty handle or an object without a Button is tolerated.
void AdsManager::setRewardButton(bool interactable, bool activate) {
    SceneObject* o = rewardButton.get();
    if (!o) return;
    if (activate) o->setActive(true);
    if (Button* b = o->getComponent<Button>()) b->SetInteractable(interactable);
}

void AdsManager::onCreate() {
    if (scene().name() == names::kSceneMenu) setRewardButton(false, false);
    AdsService& ads = world().service<AdsService>();
    if (!ads.isInitialized()) ads.initialize();
}

// The callback, key and user id are handed over before sdkInitialize, and the rewarded ad is
// requested after it.
void AdsManager::onStart() {
    AdsService& ads = world().service<AdsService>();
    ads.sdkOnInitCompleted([] {});  // the configuration it reports is not needed
    ads.sdkSetKey(ads.configuredSdkKey());
    ads.sdkSetUserId(kUserId);
    ads.sdkInitialize();
    ads.loadRewarded();
}

void AdsManager::onEnable() {
    AdsService& ads = world().service<AdsService>();
    // The callbacks hold a handle rather than this, so one that arrives after the component is
    // gone finds null and does nothing.
    Ref<AdsManager> self = this;
    completedToken_ = ads.subscribeCompleted([self](const std::string& n, const std::string& p) {
        if (AdsManager* m = self.get()) m->RewardedAdCompletedHandler(n, p);
    });
    skippedToken_ = ads.subscribeSkipped([self](const std::string& n, const std::string& p) {
        if (AdsManager* m = self.get()) m->RewardedAdSkippedHandler(n, p);
    });
}

// Runs on both disable and destroy. Zeroing the tokens keeps the second call from passing old ones
// again, and findService allows for the service being absent.
void AdsManager::unsubscribe() {
    if (AdsService* ads = world().findService<AdsService>()) {
        ads->unsubscribe(completedToken_);
        ads->unsubscribe(skippedToken_);
    }
    completedToken_ = skippedToken_ = 0;
}

void AdsManager::onDisable() {
    unsubscribe();
}

void AdsManager::onDestroy() {
    unsubscribe();
}

void AdsManager::ShowRewardsInterstitials() {
    AdsService& ads = world().service<AdsService>();
    if (ads.isRewardedReady()) ads.showRewarded();
}

void AdsManager::ShowInterstitalAds() {
    world().service<AdsService>().showInterstitial();
}

void AdsManager::RewardedAdCompletedHandler(const std::string&, const std::string&) {
    // With the flag initially false, the first completion only sets it and leaves the button
    // alone; later ones show and enable the button. Money is paid every time, whichever ad the
    // ignored arguments name.
    if (isRewardedTwice)
        setRewardButton(true, true);
    else
        isRewardedTwice = true;
    ProfileStore& store = world().service<ProfileService>().store();
    const int money = addMoney(store.getInt(profile::kMoney, 0), kReward);
    store.setInt(profile::kMoney, money);
    store.save();
    log().info("Pref: " + std::to_string(money));
    log().info("Rewarded ad has completed. The user should be rewarded now.");
}

void AdsManager::RewardedAdSkippedHandler(const std::string&, const std::string&) {
    log().info("Rewarded ad was skipped. The user should NOT be rewarded.");
}

}  // namespace brawler

using namespace brawler;
BRAWLER_COMPONENT(AdsManager) {
    t.field("isRewardedTwice", &AdsManager::isRewardedTwice);
    t.field("rewardButton", &AdsManager::rewardButton);
    t.op("ShowRewardsInterstitials", &AdsManager::ShowRewardsInterstitials);
    t.op("ShowInterstitalAds", &AdsManager::ShowInterstitalAds);
}
