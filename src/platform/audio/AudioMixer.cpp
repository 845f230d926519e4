/*
 * Passes sounds to a backend, silent at first and replaced by an SDL device on request, and keeps
 * a bounded list of what was played. Sources are told apart by an owner number given in add(),
 * which play() and stop() hand to the backend to reach their voices.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/audio/SilentAudioBackend.h"
#include "platform/core/World.h"

namespace brawler {

namespace {
float clampVolume(float v) {
    // Tested first because std::clamp lets NaN through; infinity also becomes 0, not 1.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

AudioMixer::AudioMixer(World& world)
    : world_(world), backend_(std::make_unique<SilentAudioBackend>()) {}

AudioMixer::~AudioMixer() = default;

void AudioMixer::playOneShot(const AudioClip& clip, float volume) {
    play(clip, volume, 0, true);
}

void AudioMixer::play(const AudioClip& clip, float volume, std::uint64_t owner, bool oneShot) {
    const float v = clampVolume(volume);
    // Recorded before the backend is involved, so empty clips and silent runs are listed too.
    played_.push_back({clip.name, world_.time(), v, oneShot});
    if (played_.size() > kKept) played_.pop_front();
    if (!oneShot) backend_->stop(owner, false, true);  // an owner has one clip of its own at a time
    if (!clip.empty()) backend_->start(Voice::of(clip, v, owner, oneShot));
    world_.traceEvent("sound", clip.name);
}

void AudioMixer::stop(std::uint64_t owner, bool oneShots, bool main) {
    backend_->stop(owner, oneShots, main);
}

void AudioMixer::add(AudioSource& source) {
    if (source.owner_ == 0) source.owner_ = newOwner();
}

void AudioMixer::remove(AudioSource& source) {
    // owner_ is not cleared, so adding the source again reuses its number.
    stop(source.owner_);
}

void AudioMixer::stopAll() {
    backend_->stopAll();
}

bool AudioMixer::openSdl() {
    if (usingDevice()) return true;
    std::string err;
    auto sdl = SdlAudioBackend::open(err);
    if (!sdl) {
        world_.log().warning("audio: no sound device (" + err + "), playing silently");
        return false;
    }
    // The new backend has not received earlier setMasterVolume() calls, so the level is set before
    // it takes over.
    sdl->setMasterVolume(master_);
    backend_ = std::move(sdl);
    return true;
}

void AudioMixer::useSilent() {
    if (usingDevice()) backend_ = std::make_unique<SilentAudioBackend>();
}

bool AudioMixer::usingDevice() const {
    return dynamic_cast<const SdlAudioBackend*>(backend_.get()) != nullptr;
}

void AudioMixer::setMasterVolume(float volume) {
    // A NaN or infinite volume leaves the previous level in place.
    if (!std::isfinite(volume)) return;
    master_ = std::clamp(volume, 0.0f, 1.0f);
    backend_->setMasterVolume(master_);
}

}  // namespace brawler
