/*
 * Keeps a list of named clips and poses the object from one of them at a time. play() selects an
 * entry by index and sets the start time; evaluate() looks up that entry's track objects if
 * needed, poses them, then stops or advances the time. Entries are added or replaced but never
 * removed, so current_ stays a valid index even when component code run by posing grows the list.
 */
#include "platform/animation/ClipPlayer.h"

#include "platform/animation/AnimationService.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"

namespace brawler {

BRAWLER_COMPONENT(ClipPlayer) {
    t.field("clip", &ClipPlayer::clip);
    t.field("clips", &ClipPlayer::clips);
    t.field("playAutomatically", &ClipPlayer::playAutomatically);
    t.field("playing", &ClipPlayer::playing);
    t.field("time", &ClipPlayer::playTime);
    t.op("play", &ClipPlayer::play);
    t.op("playDefault", &ClipPlayer::playDefault);
    t.op("stop", &ClipPlayer::stop);
}

ClipPlayer::Entry* ClipPlayer::find(std::string_view name) {
    for (Entry& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

const ClipPlayer::Entry* ClipPlayer::find(std::string_view name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

void ClipPlayer::addClip(const AssetRef<AnimationClip>& c, const std::string& name) {
    addClip(c.ptr, name);
}

void ClipPlayer::addClip(std::shared_ptr<const AnimationClip> c, const std::string& name) {
    if (!c) return;
    if (Entry* e = find(name)) {
        e->clip = std::move(c);
        e->speed = 1.0f;
        // The old targets match the old clip's tracks, so the next evaluate() has to look them up
        // again.
        e->resolved = false;
        return;
    }
    entries_.push_back({name, std::move(c), 1.0f, {}, false});
}

bool ClipPlayer::hasClip(std::string_view name) const {
    return find(name) != nullptr;
}

void ClipPlayer::setSpeed(std::string_view name, float speed) {
    if (Entry* e = find(name)) e->speed = speed;
}

float ClipPlayer::speedOf(std::string_view name) const {
    const Entry* e = find(name);
    return e ? e->speed : 1.0f;
}

void ClipPlayer::play(const std::string& name) {
    Entry* e = find(name);
    if (!e) return;
    e->resolved = false;  // children may have changed since it last played
    current_ = static_cast<int>(e - entries_.data());
    playing.value = e->name;
    playTime.value = e->speed < 0.0f ? e->clip->length : 0.0;
}

void ClipPlayer::playDefault() {
    if (!clip) return;
    // Added only when missing, because addClip() on a known name would reset a speed set earlier.
    if (!hasClip(clip.name)) addClip(clip, clip.name);
    play(clip.name);
}

void ClipPlayer::stop() {
    current_ = -1;
    playing.value.clear();
    playTime.value = 0.0;
}

bool ClipPlayer::isPlaying(std::string_view name) const {
    return current_ >= 0 && entries_[static_cast<std::size_t>(current_)].name == name;
}

// A track whose object is not found still gets a slot, so targets[i] belongs to track i.
void ClipPlayer::resolve(Entry& e) {
    e.targets.clear();
    for (const ClipTrack& t : e.clip->tracks)
        e.targets.emplace_back(t.path.empty() ? &object() : object().findChild(t.path));
    e.resolved = true;
}

void ClipPlayer::evaluate(double dt) {
    if (current_ < 0) return;
    const int cur = current_;
    const auto at = static_cast<std::size_t>(cur);
    if (!entries_[at].resolved) resolve(entries_[at]);
    // Held here: switching a child on or off runs its components, which may add, replace or
    // play clips on this player while it poses.
    const std::shared_ptr<const AnimationClip> clip = entries_[at].clip;
    const float t = clip->localTime(playTime.value, clip->loop);
    for (std::size_t i = 0; i < clip->tracks.size(); ++i) {
        // The entry is reached by index each time, since a component may have grown entries_ and
        // moved its elements. If another clip was started or this one replaced, the rest of the
        // old pose is dropped.
        if (current_ != cur || entries_[at].clip != clip) return;
        if (SceneObject* o = entries_[at].targets[i].get()) clip->applyTrack(i, t, *o);
    }
    if (current_ != cur) return;
    // A clip that does not loop shows its last pose once, then stops. The allowance keeps a
    // sum of frame times that falls a hair short of the length from costing a frame.
    constexpr double kSlack = 1e-9;
    const float speed = entries_[at].speed;
    // Checked after posing: at speed 1 with steps of 0.25, a 0.5 second clip is posed at 0, 0.25
    // and 0.5, and the third call stops it. At speed -1 it runs from 0.5 down to 0.
    const bool ended =
        speed >= 0.0f ? playTime.value + kSlack >= clip->length : playTime.value <= kSlack;
    if (!clip->loop && ended) {
        stop();
        return;
    }
    playTime.value += dt * static_cast<double>(speed);
}

void ClipPlayer::onCreate() {
    for (const auto& c : clips)
        if (c) addClip(c, c.name);
}

void ClipPlayer::onStart() {
    // A clip that is already playing by now is not replaced by the default.
    if (playAutomatically && !isPlaying()) playDefault();
}

void ClipPlayer::onEnable() {
    animation_.join(world(), *this);
}

// current_ and the time are left alone, so playback resumes where it was when enabled again.
void ClipPlayer::onDisable() {
    animation_.leave(*this);
}

}  // namespace brawler
