/*
 * Simulates an ad network in game time and draws each ad as a card of scene objects. A load starts
 * a slot's timer, advance() makes the slot ready, and show() spends that readiness, starts the
 * countdown and builds the card. The close button, endShowing() and the loss of the card all end
 * in finish(), which clears the shared showing state and posts the outcome to the caller.
 */
#include "platform/ads/LocalAdProvider.h"

#include <cmath>

#include "platform/core/World.h"
#include "platform/os/Translator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace brawler {

namespace {

// Works for component types that have offset, size and color members.
template <class T>
T& element(SceneObject& o, Vec2 offset, Vec2 size, Vec4 color) {
    T& e = o.addComponent<T>();
    e.offset = offset;
    e.size = size;
    e.color = color;
    return e;
}

// The box is 1.6 times the font size high, so 48 px text gets 76.8.
TextLabel& text(Scene& s, SceneObject& parent, const char* name, const std::string& t, Vec2 at,
                float px, Vec4 color) {
    SceneObject& o = s.createObject(name, &parent);
    TextLabel& l = element<TextLabel>(o, at, {640.0f, px * 1.6f}, color);
    l.text = t;
    l.fontSize = px;
    return l;
}

}  // namespace

void LocalAdProvider::initializeSdk(std::function<void()> done) {
    sdkStarted_ = true;
    // The started flag is already set when the posted callback runs.
    post(std::move(done));
}

void LocalAdProvider::load(AdKind kind) {
    Slot& s = slot(kind);
    // A repeated load neither restarts a running delay nor replaces a ready ad.
    if (s.ready || s.loadingFor >= 0.0) return;
    s.loadingFor = loadDelay;
}

bool LocalAdProvider::isReady(AdKind kind) const {
    return slot(kind).ready;
}

void LocalAdProvider::advance(double dt) {
    for (Slot& s : slots_) {
        if (s.loadingFor < 0.0) continue;
        s.loadingFor -= dt;
        // The small tolerance absorbs rounding left by repeated subtraction; -1 marks the slot as
        // no longer loading.
        if (s.loadingFor <= 1e-9) s.loadingFor = -1.0, s.ready = true;
    }
    if (!showing_) return;
    // A scene change takes the card with it: the ad counts as closed early.
    if (!card_)
        return finish(showingKind_ == AdKind::Rewarded ? AdOutcome::Skipped : AdOutcome::Closed);
    countdown_ = std::max(0.0, countdown_ - dt);
    refreshCard();
}

bool LocalAdProvider::show(AdKind kind, Finished finished) {
    // A refused call drops the callback without running it and leaves the current ad untouched.
    if (showing_ || !slot(kind).ready) return false;
    slot(kind).ready = false;
    showing_ = true;
    showingKind_ = kind;
    countdown_ = kind == AdKind::Rewarded ? kRewardedCountdown : kInterstitialCountdown;
    finished_ = std::move(finished);
    // Comes after the kind and countdown are set, because building the card reads both.
    buildCard();
    return true;
}

void LocalAdProvider::buildCard() {
    Scene& s = world_.scene();
    SceneObject& root = s.createObject("AdCard");
    Canvas& canvas = root.addComponent<Canvas>();
    canvas.sortOrder = 1000;
    // The backdrop takes every press, so nothing under the card can be clicked.
    element<Image>(root, {0, 0}, {4000, 4000}, {0.02f, 0.02f, 0.05f, 0.86f});
    SceneObject& panel = s.createObject("Panel", &root);
    element<Image>(panel, {0, 0}, {720, 420}, {0.16f, 0.18f, 0.3f, 1.0f}).sprite = "rounded";
    const bool rewarded = showingKind_ == AdKind::Rewarded;
    text(s, panel, "Title", rewarded ? shownText("Rewarded video") : shownText("Advertisement"),
         {0, -130}, 48, {1.0f, 0.85f, 0.3f, 1.0f});
    text(s, panel, "Body", shownText("A word from our sponsors"), {0, -50}, 28,
         {0.85f, 0.88f, 1.0f, 1.0f});
    countdownLabel_ = &text(s, panel, "Countdown", "", {0, 30}, 34, {1, 1, 1, 1});
    SceneObject& close = s.createObject("CloseButton", &panel);
    Button& b = element<Button>(close, {0, 130}, {240, 70}, {0.9f, 0.3f, 0.25f, 1.0f});
    b.label = shownText("Close");
    b.addListener([this] { closePressed(); });
    closeButton_ = &b;
    card_ = &root;
    // Fills in the empty countdown text, so the label and button references must be set by now.
    refreshCard();
}

void LocalAdProvider::refreshCard() {
    TextLabel* l = countdownLabel_.get();
    if (!l) return;
    // Rounds up to whole seconds: 4.2 shows 5. The subtracted tolerance makes 0 appear exactly
    // when closePressed() would grant completion.
    const int left = static_cast<int>(std::ceil(countdown_ - 1e-9));
    if (showingKind_ == AdKind::Interstitial) {
        if (left > 0)
            l->setComposed(shownText("Ad ends in %s"), {std::to_string(left)});
        else
            l->SetText(shownText("Thanks for watching"));
        return;
    }
    if (left > 0)
        l->setComposed(shownText("Reward in %s s"), {std::to_string(left)});
    else
        l->SetText(shownText("Reward earned!"));
    // Closing early forfeits the reward: the button says so.
    if (Button* b = closeButton_.get())
        b->label = left > 0 ? shownText("Skip") : shownText("Close");
}

void LocalAdProvider::closePressed() {
    if (!showing_) return;
    if (showingKind_ == AdKind::Interstitial) return finish(AdOutcome::Closed);
    finish(countdown_ <= 1e-9 ? AdOutcome::Completed : AdOutcome::Skipped);
}

// The caller's flag decides a rewarded ad's outcome, whatever the countdown says.
bool LocalAdProvider::endShowing(bool watchedToTheEnd) {
    if (!showing_) return false;
    if (showingKind_ == AdKind::Interstitial)
        finish(AdOutcome::Closed);
    else
        finish(watchedToTheEnd ? AdOutcome::Completed : AdOutcome::Skipped);
    return true;
}

void LocalAdProvider::finish(AdOutcome outcome) {
    showing_ = false;
    if (SceneObject* c = card_.get()) c->scene().remove(*c);
    card_ = nullptr;
    countdownLabel_ = nullptr;
    closeButton_ = nullptr;
    // The callback is moved out and the member cleared before posting, so a callback that shows
    // another ad cannot have its new handler overwritten here.
    Finished done = std::move(finished_);
    finished_ = nullptr;
    if (done) post([done, outcome] { done(outcome); });
}

}  // namespace brawler
