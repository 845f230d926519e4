#pragma once
// The desktop's ad network: a load makes the ad ready after a short delay of game time;
// showing covers the screen with an ad card (a title, a countdown and a close button) built as
// objects of the active scene, so dumps show it and headless scripts can end it. Closing a
// rewarded ad before its countdown ends is a skip; after it, a completed view. An interstitial
// just closes.
#include <array>
#include <string>

#include "platform/ads/AdProvider.h"
#include "platform/core/Handle.h"

namespace brawler {

class World;
class SceneObject;
class TextLabel;
class Button;

class LocalAdProvider : public AdProvider {
  public:
    static constexpr double kRewardedCountdown = 5.0;
    static constexpr double kInterstitialCountdown = 3.0;

    explicit LocalAdProvider(World& world) : world_(world) {}

    double loadDelay = 1.0;  // seconds from a load to a ready ad

    void setSdkKey(const std::string& key) override { sdkKey_ = key; }
    void setUserId(const std::string& id) override { userId_ = id; }
    void initializeSdk(std::function<void()> done) override;
    void load(AdKind kind) override;
    bool isReady(AdKind kind) const override;
    bool show(AdKind kind, Finished finished) override;
    bool endShowing(bool watchedToTheEnd) override;
    bool showing() const override { return showing_; }
    void advance(double dt) override;

    bool sdkStarted() const { return sdkStarted_; }
    bool hasSdkKey() const { return !sdkKey_.empty(); }
    const std::string& userId() const { return userId_; }
    // Seconds left on the card's countdown (0 once the reward is earned).
    double countdown() const { return countdown_; }

  private:
    struct Slot {
        bool ready = false;
        double loadingFor = -1.0;  // seconds until ready; below 0 when not loading
    };
    Slot& slot(AdKind k) { return slots_[static_cast<std::size_t>(k)]; }
    const Slot& slot(AdKind k) const { return slots_[static_cast<std::size_t>(k)]; }
    void buildCard();
    void refreshCard();
    void closePressed();
    void finish(AdOutcome outcome);

    World& world_;
    std::string sdkKey_;  // never logged, traced or shown
    std::string userId_;
    bool sdkStarted_ = false;
    std::array<Slot, 2> slots_{};
    bool showing_ = false;
    AdKind showingKind_ = AdKind::Rewarded;
    double countdown_ = 0.0;
    Finished finished_;
    Ref<SceneObject> card_;
    Ref<TextLabel> countdownLabel_;
    Ref<Button> closeButton_;
};

}  // namespace brawler
