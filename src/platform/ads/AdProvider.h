#pragma once
// The ad network under the advertising library: it takes the SDK's settings, fetches ads and
// shows them. The desktop build uses LocalAdProvider; a phone build puts a network's SDK
// behind this same interface.
#include <functional>
#include <string>

namespace brawler {

enum class AdKind { Rewarded, Interstitial };
enum class AdOutcome { Completed, Skipped, Closed };

class AdProvider {
  public:
    // Runs a callback on the main thread between frames (the library's event queue).
    using Post = std::function<void(std::function<void()>)>;
    using Finished = std::function<void(AdOutcome)>;

    virtual ~AdProvider() = default;
    void setPost(Post post) { post_ = std::move(post); }

    // The SDK's own steps. The key is a secret of the app: keep it, never show or log it.
    virtual void setSdkKey(const std::string& key) = 0;
    virtual void setUserId(const std::string& id) = 0;
    // done runs (posted) once the SDK has started.
    virtual void initializeSdk(std::function<void()> done) = 0;

    // Starts fetching an ad of that kind; returns at once.
    virtual void load(AdKind kind) = 0;
    virtual bool isReady(AdKind kind) const = 0;
    // Shows a ready ad; false when none is ready. finished runs (posted) when it ends.
    virtual bool show(AdKind kind, Finished finished) = 0;
    // Ends the ad on screen as its close button would, true for watched to the end; false when
    // no ad is showing.
    virtual bool endShowing(bool watchedToTheEnd) = 0;
    virtual bool showing() const = 0;
    // Game time passes (load delays, countdowns).
    virtual void advance(double dt) = 0;

  protected:
    void post(std::function<void()> fn) const {
        if (post_) post_(std::move(fn));
    }

  private:
    Post post_;
};

}  // namespace brawler
