#pragma once
// The advertising library as the game asks it: initialise, load / is-ready / show for the
// default rewarded ad, load / show for the default interstitial, and the rewarded ad's completed
// and skipped events. Events are queued and delivered on the main thread between frames (at the
// end of the frame they happened in). After an ad closes the library loads the next one of its
// kind by itself, so the player can watch again.
//
// The network itself sits behind AdProvider (LocalAdProvider unless replaced). The SDK key is a
// setting handed to the provider; nothing here logs, traces or dumps it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdProvider.h"
#include "platform/core/Service.h"

namespace brawler {

class World;

class AdsService : public Service {
  public:
    using Handler = std::function<void(const std::string& network, const std::string& placement)>;

    explicit AdsService(World& world);
    ~AdsService() override;
    int order() const override { return 900; }  // before the profile store's commit
    void advance(double dt) override;
    void endFrame() override;

    void setProvider(std::unique_ptr<AdProvider> provider);
    AdProvider& provider() { return *provider_; }

    // Settings of the app (from the settings file or the environment).
    void setConfiguredSdkKey(std::string key) { sdkKey_ = std::move(key); }
    const std::string& configuredSdkKey() const { return sdkKey_; }

    // The library.
    bool isInitialized() const { return initialized_; }
    void initialize();
    void loadRewarded();
    bool isRewardedReady() const;
    void showRewarded();
    virtual void loadInterstitial();
    virtual void showInterstitial();

    int subscribeCompleted(Handler h);
    int subscribeSkipped(Handler h);
    void unsubscribe(int token);

    // The SDK's steps, in the order the game runs them.
    void sdkOnInitCompleted(std::function<void()> handler);
    void sdkSetKey(const std::string& key);
    void sdkSetUserId(const std::string& id);
    void sdkInitialize();

    // Ends the ad on screen (scripts: "complete" or "skip"); false when none is showing.
    bool endShowingAd(bool watchedToTheEnd);

    // Requests counted for tests.
    int interstitialRequests() const { return interstitialShows_; }
    int interstitialLoads() const { return interstitialLoads_; }
    int rewardedLoads() const { return rewardedLoads_; }

  protected:
    World& world_;

  private:
    struct Subscription {
        int token;
        bool completed;
        Handler handler;
    };
    void finished(AdKind kind, AdOutcome outcome);
    void deliver(bool completed);

    std::unique_ptr<AdProvider> provider_;
    std::string sdkKey_;
    bool initialized_ = false;
    std::vector<Subscription> subscriptions_;
    int nextToken_ = 1;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> sdkInitHandlers_;
    int interstitialShows_ = 0;
    int interstitialLoads_ = 0;
    int rewardedLoads_ = 0;
};

}  // namespace brawler
