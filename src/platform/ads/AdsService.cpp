/*
 * Passes the game's ad requests to a provider and turns the provider's callbacks into subscriber
 * events. The provider posts callbacks into a queue that endFrame drains, so handlers run there
 * and not in the middle of a provider call. When an ad ends, its outcome goes through finished,
 * which tells subscribers about rewarded ads and then asks for the next ad of that kind. Loads and
 * shows reach the provider only after initialize; the SDK steps do not wait for it.
 */
#include "platform/ads/AdsService.h"

#include <algorithm>

#include "platform/ads/LocalAdProvider.h"
#include "platform/core/World.h"

namespace brawler {

namespace {
constexpr const char* kNetwork = "local";
constexpr const char* kPlacement = "default";
}  // namespace

AdsService::AdsService(World& world) : world_(world) {
    setProvider(std::make_unique<LocalAdProvider>(world));
}

AdsService::~AdsService() = default;

void AdsService::setProvider(std::unique_ptr<AdProvider> provider) {
    provider_ = std::move(provider);
    // The provider can reach the queue only through this callback, so it must be set before any
    // work that posts.
    provider_->setPost([this](std::function<void()> fn) { queue_.push_back(std::move(fn)); });
}

void AdsService::advance(double dt) {
    provider_->advance(dt);
}

void AdsService::endFrame() {
    // A handler may queue more (an ad closing loads the next one): run until the queue is dry.
    while (!queue_.empty()) {
        // Swapping the batch out lets a callback append to queue_ without invalidating the loop
        // over due.
        std::vector<std::function<void()>> due;
        due.swap(queue_);
        for (auto& fn : due) fn();
    }
}

void AdsService::initialize() {
    initialized_ = true;
}

void AdsService::loadRewarded() {
    // Counts the request even before initialize, when the load itself is dropped and not kept for
    // later.
    ++rewardedLoads_;
    if (initialized_) provider_->load(AdKind::Rewarded);
}

bool AdsService::isRewardedReady() const {
    return initialized_ && provider_->isReady(AdKind::Rewarded);
}

void AdsService::showRewarded() {
    if (!isRewardedReady()) return;
    if (provider_->show(AdKind::Rewarded, [this](AdOutcome o) { finished(AdKind::Rewarded, o); }))
        world_.traceEvent("ad", "rewarded");
}

void AdsService::loadInterstitial() {
    ++interstitialLoads_;
    if (initialized_) provider_->load(AdKind::Interstitial);
}

void AdsService::showInterstitial() {
    // The count and the trace record that an interstitial was asked for, whether or not one is
    // ready to show.
    ++interstitialShows_;
    world_.traceEvent("ad", "interstitial");
    if (initialized_ && provider_->isReady(AdKind::Interstitial))
        provider_->show(AdKind::Interstitial,
                        [this](AdOutcome o) { finished(AdKind::Interstitial, o); });
}

void AdsService::finished(AdKind kind, AdOutcome outcome) {
    if (kind == AdKind::Rewarded) {
        world_.traceEvent("ad", outcome == AdOutcome::Completed ? "completed" : "skipped");
        deliver(outcome == AdOutcome::Completed);
    } else {
        world_.traceEvent("ad", "closed");
    }
    // The automatic loading ad libraries offer: the next ad of this kind is on its way.
    provider_->load(kind);
}

void AdsService::deliver(bool completed) {
    // A handler may unsubscribe (or subscribe) while the event is being delivered.
    const std::vector<Subscription> now = subscriptions_;
    // Walks a copy but checks each token against the live list: if the first handler unsubscribes
    // the second, the second is not called, and one added meanwhile waits for the next event.
    for (const Subscription& s : now) {
        const bool still = std::any_of(subscriptions_.begin(), subscriptions_.end(),
                                       [&](const Subscription& x) { return x.token == s.token; });
        if (still && s.completed == completed) s.handler(kNetwork, kPlacement);
    }
}

int AdsService::subscribeCompleted(Handler h) {
    subscriptions_.push_back({nextToken_, true, std::move(h)});
    return nextToken_++;
}

int AdsService::subscribeSkipped(Handler h) {
    subscriptions_.push_back({nextToken_, false, std::move(h)});
    return nextToken_++;
}

void AdsService::unsubscribe(int token) {
    std::erase_if(subscriptions_, [token](const Subscription& s) { return s.token == token; });
}

void AdsService::sdkOnInitCompleted(std::function<void()> handler) {
    sdkInitHandlers_.push_back(std::move(handler));
}

void AdsService::sdkSetKey(const std::string& key) {
    provider_->setSdkKey(key);
}

void AdsService::sdkSetUserId(const std::string& id) {
    provider_->setUserId(id);
}

void AdsService::sdkInitialize() {
    provider_->initializeSdk([this] {
        // The handlers are moved out first, so each runs for one start only and may register
        // another while running.
        const auto handlers = std::move(sdkInitHandlers_);
        sdkInitHandlers_.clear();
        for (const auto& h : handlers) h();
    });
}

bool AdsService::endShowingAd(bool watchedToTheEnd) {
    return provider_->endShowing(watchedToTheEnd);
}

}  // namespace brawler
