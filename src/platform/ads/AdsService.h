#pragma once
// The advertising library as the game asks it. This local provider shows nothing: it counts
// the requests and reports each to the trace ("ad": "interstitial").
#include "platform/core/Service.h"

namespace brawler {

class World;

class AdsService : public Service {
  public:
    explicit AdsService(World& world) : world_(world) {}
    virtual void showInterstitial();
    virtual void loadInterstitial();
    int interstitialRequests() const { return interstitialShows_; }
    int interstitialLoads() const { return interstitialLoads_; }

  protected:
    World& world_;

  private:
    int interstitialShows_ = 0;
    int interstitialLoads_ = 0;
};

}  // namespace brawler
