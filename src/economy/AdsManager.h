#pragma once
// Starts the ad network, offers the scene's buttons a rewarded and an interstitial ad, and pays
// 200 money for every rewarded ad watched to the end.
#include <string>

#include "platform/core/Component.h"

namespace brawler {

class AdsManager : public Component {
  public:
    static constexpr int kReward = 200;
    static constexpr const char* kUserId = "USER_ID";
    static inline Ref<AdsManager> Instance;  // declared; nothing sets or reads it

    bool isRewardedTwice = false;
    Ref<SceneObject> rewardButton;

    void onCreate() override;
    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void ShowRewardsInterstitials();
    void ShowInterstitalAds();
    void RewardedAdCompletedHandler(const std::string& network, const std::string& placement);
    void RewardedAdSkippedHandler(const std::string& network, const std::string& placement);

  private:
    void setRewardButton(bool interactable, bool activate);
    void unsubscribe();
    int completedToken_ = 0;
    int skippedToken_ = 0;
};

}  // namespace brawler
