/*
 * Plays whole ad rounds through the ads manager and checks what they leave in the balance
 * ("Uang"), the log and the reward button. A test opens a scene, waits until the local provider
 * has fetched an ad, shows it and ends it; one more frame delivers the outcome. The last test
 * replaces that provider with one that writes down the calls it gets, which has to happen before a
 * scene is opened.
 */
#include <gtest/gtest.h>

#include "economy/AdsManager.h"
#include "platform/ads/LocalAdProvider.h"
#include "support/MenuWorld.h"

namespace brawler::test {
namespace {

// Records what the game asks of the ad network, in order; ads are ready at once.
class RecordingProvider : public AdProvider {
  public:
    // The list stays with the test, because the provider itself is handed over to the ad service
    // and the test keeps no handle on it.
    explicit RecordingProvider(std::vector<std::string>& calls) : calls_(calls) {}
    void setSdkKey(const std::string& k) override { calls_.push_back("key " + k); }
    void setUserId(const std::string& id) override { calls_.push_back("user " + id); }
    void initializeSdk(std::function<void()> done) override {
        calls_.push_back("init");
        // "init" is on the list before the callback is passed on, so a load that follows from
        // completion is recorded after it.
        post(std::move(done));
    }
    void load(AdKind k) override {
        calls_.push_back(k == AdKind::Rewarded ? "load rewarded" : "load interstitial");
    }
    bool isReady(AdKind) const override { return false; }
    bool show(AdKind, Finished) override { return false; }
    bool endShowing(bool) override { return false; }
    bool showing() const override { return false; }
    void advance(double) override {}

  private:
    std::vector<std::string>& calls_;
};

class Ads : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both names get the same objects, so a difference between menu and scene1 comes from how
        // the scene's name is treated, not from its content.
        w.builders["menu"] = w.builders["scene1"] = [](Scene& s) {
            SceneObject& button = object(s, "Again");
            button.addComponent<Button>();
            button.setActive(false);
            object(s, "Ads").addComponent<AdsManager>().rewardButton = &button;
        };
    }
    void open(const char* scene) {
        w.load(scene);
        w.frames(1);
    }
    // The button starts inactive, hence the lookup that includes inactive objects.
    Button& again() { return *w.scene().findIncludingInactive("Again")->getComponent<Button>(); }
    AdsManager& manager() { return *w.scene().find("Ads")->getComponent<AdsManager>(); }
    // The cast is unchecked and holds only while the local provider is installed, so a test that
    // swaps the provider can use neither this nor watch().
    LocalAdProvider& local() { return static_cast<LocalAdProvider&>(w.ads().provider()); }
    // Waits for the ad to be fetched, shows it and ends it; the outcome arrives that frame.
    void watch(bool toTheEnd) {
        // Counts from the current time, so it also works for a second ad; the two extra steps are
        // margin after the load delay.
        w.tw.until(w.tw.world.time() + local().loadDelay + 2 * kDt);
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(w.ads().isRewardedReady());
        manager().ShowRewardsInterstitials();
        ASSERT_NE(w.scene().find("AdCard"), nullptr);
        w.frames(10);
        ASSERT_TRUE(w.ads().endShowingAd(toTheEnd));
        w.frames(1);
    }
    int money() { return w.store().getInt("Uang", 0); }
    int lines(const char* text) { return w.tw.logLines->count(text); }
    MenuWorld w;
};

TEST_F(Ads, TwoCompletedAdsPayFourHundredAndOnlyTheSecondEnablesTheButton) {
    open("menu");
    EXPECT_FALSE(again().interactable);
    watch(true);
    EXPECT_EQ(money(), 200);
    // True after a single paid ad, despite the name; it is the next reward that enables and
    // activates the button.
    EXPECT_TRUE(manager().isRewardedTwice);
    EXPECT_FALSE(again().interactable);
    EXPECT_FALSE(again().object().activeSelf());
    EXPECT_EQ(lines("Pref: 200"), 1);
    EXPECT_EQ(lines("Rewarded ad has completed. The user should be rewarded now."), 1);
    EXPECT_EQ(w.scene().find("AdCard"), nullptr);
    watch(true);  // the library fetched the next one by itself
    EXPECT_EQ(money(), 400);
    EXPECT_EQ(lines("Pref: 400"), 1);
    EXPECT_TRUE(again().interactable);
    EXPECT_TRUE(again().object().activeSelf());
}

TEST_F(Ads, ARewardAtTheTopOfTheBalanceStopsThereInsteadOfTurningNegative) {
    // 47 below the largest int: a reward of 200 would pass it by 153, so the balance has to stop
    // at 2147483647. The second ad then starts from the limit itself.
    w.store().setInt("Uang", 2147483600);
    open("scene1");
    watch(true);
    EXPECT_EQ(money(), 2147483647);
    EXPECT_EQ(lines("Pref: 2147483647"), 1);
    watch(true);
    EXPECT_EQ(money(), 2147483647);
}

TEST_F(Ads, ASkippedAdPaysNothingAndOutsideTheMenuTheButtonStartsAsAuthored) {
    open("scene1");
    EXPECT_TRUE(again().interactable);
    watch(false);
    EXPECT_EQ(money(), 0);
    EXPECT_FALSE(manager().isRewardedTwice);
    EXPECT_EQ(lines("Rewarded ad was skipped. The user should NOT be rewarded."), 1);
    EXPECT_EQ(lines("Pref: 200"), 0);
}

TEST_F(Ads, TheCardsCloseButtonSkipsBeforeTheCountdownAndCompletesAfterIt) {
    open("scene1");
    // The first round closes the card at once and is skipped, the second waits and is paid. One
    // skip line and a balance of 200 together show that each round ended its own way.
    for (bool wait : {false, true}) {
        w.tw.until(w.tw.world.time() + local().loadDelay + 2 * kDt);
        manager().ShowRewardsInterstitials();
        w.frames(1);
        // The wait starts a frame after the ad was shown, so the whole countdown is over when the
        // button is clicked.
        if (wait) w.tw.until(w.tw.world.time() + LocalAdProvider::kRewardedCountdown);
        ASSERT_TRUE(w.scene().find("AdCard/Panel/CloseButton")->getComponent<Button>()->click());
        w.frames(1);
    }
    EXPECT_EQ(lines("Rewarded ad was skipped. The user should NOT be rewarded."), 1);
    EXPECT_EQ(money(), 200);
}

TEST_F(Ads, ShowingWithNothingReadyDoesNothingAndAnInactiveManagerPaysNothing) {
    open("menu");
    manager().ShowRewardsInterstitials();  // the first fetch has not come back yet
    EXPECT_EQ(w.scene().find("AdCard"), nullptr);
    EXPECT_FALSE(w.ads().endShowingAd(true));
    w.tw.until(w.tw.world.time() + 1.1);
    manager().ShowRewardsInterstitials();
    // The manager goes inactive while the ad is up, so the outcome arrives when it may no longer
    // pay.
    manager().object().setActive(false);
    w.ads().endShowingAd(true);
    w.frames(1);
    EXPECT_EQ(money(), 0);
    EXPECT_EQ(lines("Pref: 200"), 0);
}

TEST_F(Ads, AnInterstitialShowsOnlyOnceFetchedAndJustCloses) {
    open("menu");
    // Start-up asks for a rewarded ad only, so no interstitial is there for this first call.
    manager().ShowInterstitalAds();
    EXPECT_EQ(w.scene().find("AdCard"), nullptr);
    w.ads().loadInterstitial();
    w.tw.until(w.tw.world.time() + 1.1);
    manager().ShowInterstitalAds();
    ASSERT_NE(w.scene().find("AdCard"), nullptr);
    ASSERT_TRUE(w.scene().find("AdCard/Panel/CloseButton")->getComponent<Button>()->click());
    w.frames(1);
    EXPECT_EQ(w.scene().find("AdCard"), nullptr);
    EXPECT_EQ(money(), 0);
    // One request is the test's own load above; the other is made by the code under test.
    EXPECT_EQ(w.ads().interstitialRequests(), 2);
}

TEST_F(Ads, TheSdkStepsRunInOrderBeforeTheFirstFrameWithTheSettingsKey) {
    std::vector<std::string> calls;
    // Provider and key must be in place before open(), since loading the scene sets off the calls
    // being recorded.
    w.ads().setProvider(std::make_unique<RecordingProvider>(calls));
    w.ads().setConfiguredSdkKey("k-123");
    open("menu");
    // The whole list is compared, so an extra, repeated or reordered call fails as well.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"key k-123", "user USER_ID", "init", "load rewarded"}));
    EXPECT_TRUE(w.ads().isInitialized());
}

}  // namespace
}  // namespace brawler::test
