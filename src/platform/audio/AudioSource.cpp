/*
 * Turns a source's play calls into mixer calls made under its owner number. Playing passes
 * canPlay(), then joins the mixer, then hands over the clip; leaving on disable or destroy is what
 * silences it.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioMixer.h"
#include "platform/core/Register.h"
#include "platform/core/World.h"

namespace brawler {

BRAWLER_COMPONENT(AudioSource) {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("playOnStart", &AudioSource::playOnStart);
    t.op("play", &AudioSource::play);
    t.op("stop", &AudioSource::stop);
}

void AudioSource::onStart() {
    if (playOnStart) play();
}

void AudioSource::onDisable() {
    mixer_.leave(*this);
}

void AudioSource::onDestroy() {
    mixer_.leave(*this);
}

// The flag is set at the first refusal and not cleared here, so repeated calls on a disabled
// source don't flood the log.
bool AudioSource::canPlay(const std::string& what) {
    if (isActiveAndEnabled()) return true;
    if (!warnedDisabled_) {
        log().info("audio: AudioSource on " + object().path() + " is disabled; not playing " +
                   what);
        warnedDisabled_ = true;
    }
    return false;
}

void AudioSource::playOneShot(const AudioClip& c, float volumeScale) {
    if (!canPlay(c.name)) return;
    // Join before reading owner_: until the mixer assigns a number on the first play, it is 0.
    AudioMixer& m = mixer_.join(world(), *this);
    m.play(c, volume * volumeScale, owner_, true);
}

void AudioSource::playOneShot(const AssetRef<AudioClip>& c, float volumeScale) {
    if (!c) {
        log().error("audio: playOneShot on " + object().path() + " without a clip");
        return;
    }
    playOneShot(*c.get(), volumeScale);
}

void AudioSource::play() {
    if (!clip || !canPlay(clip.name)) return;
    AudioMixer& m = mixer_.join(world(), *this);
    m.play(*clip.get(), volume, owner_, false);
}

void AudioSource::stop() {
    // Ends only the source's own clip (main); its one-shots ring on.
    if (AudioMixer* m = mixer_.service()) m->stop(owner_, false, true);
}

}  // namespace brawler
