#include "platform/ads/AdsService.h"

#include "platform/core/World.h"

namespace brawler {

void AdsService::showInterstitial() {
    ++interstitialShows_;
    world_.traceEvent("ad", "interstitial");
}

void AdsService::loadInterstitial() {
    ++interstitialLoads_;
}

}  // namespace brawler
