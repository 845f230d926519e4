/*
 * Turns queued start and stop requests into mixed sound. The game's side only appends commands
 * under the lock; render() applies them in order when it gets the lock, then mixes its private
 * list of active voices without it. Voices that end, are stopped or are pushed out move to a
 * retired list, which collect() empties, so it has to be called regularly.
 */
#include "platform/audio/VoiceMixer.h"

#include <algorithm>
#include <cmath>

namespace brawler {

Voice Voice::of(const AudioClip& clip, float volume, std::uint64_t owner, bool oneShot) {
    Voice v;
    v.samples = clip.samples;
    // At least 1 each, so frames() never divides by zero and a voice always moves forward.
    v.channels = std::max(clip.channels, 1);
    v.sampleRate = std::max(clip.sampleRate, 1);
    v.volume = volume;
    v.owner = owner;
    v.oneShot = oneShot;
    return v;
}

std::size_t Voice::frames() const {
    return samples ? samples->size() / static_cast<std::size_t>(channels) : 0;
}

namespace {

// The voice's left and right at its current position, linearly interpolated between frames.
void sampleAt(const Voice& v, float& left, float& right) {
    const std::size_t n = v.frames();
    const auto i = static_cast<std::size_t>(v.position);
    const float frac = static_cast<float>(v.position - static_cast<double>(i));
    const float* s = v.samples->data();
    const auto c = static_cast<std::size_t>(v.channels);
    // Past the last frame counts as silence, so the final frame glides to zero. At position 2.25
    // the result is three quarters of frame 2 and one quarter of frame 3.
    auto frame = [&](std::size_t f, std::size_t ch) { return f < n ? s[f * c + ch] : 0.0f; };
    const std::size_t r = v.channels > 1 ? 1 : 0;
    left = frame(i, 0) + (frame(i + 1, 0) - frame(i, 0)) * frac;
    right = frame(i, r) + (frame(i + 1, r) - frame(i, r)) * frac;
}

}  // namespace

void VoiceMixer::mix(std::span<Voice> voices, float* out, int frames, int channels, int rate,
                     float master) {
    const auto ch = static_cast<std::size_t>(std::max(channels, 1));
    const std::size_t count = static_cast<std::size_t>(std::max(frames, 0));
    std::fill(out, out + count * ch, 0.0f);
    for (Voice& v : voices) {
        if (!v.samples) continue;
        // Clip frames per output frame: a 22050 Hz clip at a 44100 Hz output moves by 0.5.
        const double step = static_cast<double>(v.sampleRate) / std::max(rate, 1);
        for (std::size_t f = 0; f < count && !v.finished(); ++f, v.position += step) {
            float l, r;
            sampleAt(v, l, r);
            float* o = out + f * ch;
            if (ch == 1) {
                o[0] += 0.5f * (l + r) * v.volume;
            } else {
                // Outputs beyond the first two channels stay silent.
                o[0] += l * v.volume;
                o[1] += r * v.volume;
            }
        }
    }
    for (std::size_t i = 0; i < count * ch; ++i) out[i] = std::clamp(out[i] * master, -1.0f, 1.0f);
}

VoiceMixer::VoiceMixer(std::size_t maxVoices) : maxVoices_(std::max<std::size_t>(maxVoices, 1)) {
    active_.reserve(maxVoices_);
    retired_.reserve(maxVoices_ * 2);
}

void VoiceMixer::push(Command c) {
    std::lock_guard lock(mutex_);
    // Only starts are dropped when the queue is full; a lost stop could leave a sound playing.
    if (commands_.size() >= kMaxPending && c.kind == Command::Kind::Start) return;
    commands_.push_back(std::move(c));
}

void VoiceMixer::start(Voice v) {
    push({Command::Kind::Start, std::move(v), 0, true, true});
}

void VoiceMixer::stop(std::uint64_t owner, bool oneShots, bool main) {
    if (owner != 0) push({Command::Kind::Stop, {}, owner, oneShots, main});
}

void VoiceMixer::stopAll() {
    push({Command::Kind::StopAll, {}, 0, true, true});
}

void VoiceMixer::collect() {
    std::vector<Voice> done;
    {
        std::lock_guard lock(mutex_);
        // Swapping keeps the lock short: the samples are released after it is given up.
        done.swap(retired_);
        retired_.reserve(maxVoices_ * 2);
    }
    // `done` goes here, on the game's thread.
}

void VoiceMixer::retire(std::size_t index) {
    retired_.push_back(std::move(active_[index]));
    // Erasing in place keeps the voices in starting order, which makes index 0 the oldest.
    active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(index));
}

void VoiceMixer::applyCommands() {
    for (Command& c : commands_) {
        if (c.kind == Command::Kind::Start) {
            if (active_.size() >= maxVoices_) retire(0);  // the oldest gives way
            active_.push_back(std::move(c.voice));
            ++newlyStarted_;
            continue;
        }
        // Runs backwards because retire() shifts the later voices down; those have already been
        // checked.
        for (std::size_t i = active_.size(); i-- > 0;) {
            const Voice& v = active_[i];
            const bool all = c.kind == Command::Kind::StopAll;
            if (all || (v.owner == c.owner && (v.oneShot ? c.oneShots : c.main))) retire(i);
        }
    }
    // Started voices were moved out, so clearing frees no samples on this thread.
    commands_.clear();
    for (std::size_t i = active_.size(); i-- > 0;)
        if (active_[i].finished()) retire(i);
}

void VoiceMixer::render(float* out, int frames, int channels, int rate) {
    {
        std::unique_lock lock(mutex_, std::try_to_lock);
        // If the lock is taken, the commands stay queued and the current voices play on.
        if (lock.owns_lock()) applyCommands();  // else: next time; never wait on the game
    }
    mix(active_, out, frames, channels, rate, master_.load());
    int live = 0;
    for (const Voice& v : active_) live += v.finished() ? 0 : 1;
    // In this order, so whoever sees a voice counted as started also sees it mixed.
    rendered_.fetch_add(static_cast<std::uint64_t>(std::max(frames, 0)));
    playing_.store(live);
    started_.fetch_add(newlyStarted_);
    newlyStarted_ = 0;
}

}  // namespace brawler
