// The ad buttons say when the next rewarded ad is still loading.
#include <gtest/gtest.h>

#include "economy/AdsManager.h"
#include "economy/RewardedAdButton.h"
#include "platform/ads/LocalAdProvider.h"
#include "support/MenuWorld.h"

namespace brawler::test {
namespace {

class AdButtons : public ::testing::Test {
  protected:
    void SetUp() override {
        w.builders["menu"] = [](Scene& s) {
            SceneObject& watch = object(s, "Watch");
            watch.addComponent<Button>().label = "WATCH AD  +200";
            watch.addComponent<RewardedAdButton>();
            SceneObject& bonus = object(s, "Bonus");
            bonus.addComponent<Button>().label = "BONUS AD  +200";
            bonus.addComponent<RewardedAdButton>().keepsInteractable = true;
            object(s, "Ads").addComponent<AdsManager>().rewardButton = &bonus;
        };
        w.load("menu");
        w.frames(1);
    }
    Button& button(const char* name) { return *w.scene().find(name)->getComponent<Button>(); }
    LocalAdProvider& local() { return static_cast<LocalAdProvider&>(w.ads().provider()); }
    void waitForTheAd() { w.tw.until(w.tw.world.time() + local().loadDelay + 2 * kDt); }
    MenuWorld w;
};

TEST_F(AdButtons, WatchAdSaysItIsLoadingAndIsOffUntilTheAdIsReadyThenAgainAfterEachAd) {
    // The menu has just asked for the first ad.
    EXPECT_FALSE(w.ads().isRewardedReady());
    EXPECT_EQ(button("Watch").label, "LOADING AD...");
    EXPECT_FALSE(button("Watch").interactable);
    EXPECT_FALSE(button("Watch").click());  // a press does nothing, and says so
    waitForTheAd();
    EXPECT_EQ(button("Watch").label, "WATCH AD  +200");
    EXPECT_TRUE(button("Watch").interactable);
    button("Watch").onClick.addListener(
        [this] { w.scene().find("Ads")->getComponent<AdsManager>()->ShowRewardsInterstitials(); });
    ASSERT_TRUE(button("Watch").click());
    w.frames(2);
    ASSERT_TRUE(w.ads().endShowingAd(true));
    w.frames(2);
    // The next ad is being fetched: loading again, until it is there.
    EXPECT_FALSE(w.ads().isRewardedReady());
    EXPECT_EQ(button("Watch").label, "LOADING AD...");
    EXPECT_FALSE(button("Watch").interactable);
    waitForTheAd();
    EXPECT_EQ(button("Watch").label, "WATCH AD  +200");
    EXPECT_TRUE(button("Watch").interactable);
}

TEST_F(AdButtons, TheLockedBonusKeepsItsLabelAndTheAdComponentDecidesWhetherItIsOn) {
    // Locked in the menu until the second completed ad; then it tells whether an ad is there.
    EXPECT_EQ(button("Bonus").label, "BONUS AD  +200");
    EXPECT_FALSE(button("Bonus").interactable);
    button("Watch").onClick.addListener(
        [this] { w.scene().find("Ads")->getComponent<AdsManager>()->ShowRewardsInterstitials(); });
    for (int i = 0; i < 2; ++i) {
        waitForTheAd();
        ASSERT_TRUE(button("Watch").click());
        w.frames(2);
        ASSERT_TRUE(w.ads().endShowingAd(true));
        w.frames(2);
    }
    EXPECT_TRUE(button("Bonus").interactable);
    EXPECT_EQ(button("Bonus").label, "LOADING AD...");
    waitForTheAd();
    EXPECT_EQ(button("Bonus").label, "BONUS AD  +200");
    EXPECT_TRUE(button("Bonus").interactable);
}

}  // namespace
}  // namespace brawler::test
