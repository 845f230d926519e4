#pragma once
// A place sounds play from. One-shots mix with everything already playing and never cut each
// other off; play() starts the source's own clip again from the top. Disabling or removing
// the source stops what it started.
#include <cstdint>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/ServiceMembership.h"
#include "platform/data/AssetRef.h"

namespace brawler {

class AudioMixer;

class AudioSource : public Component {
  public:
    AssetRef<AudioClip> clip;
    float volume = 1.0f;
    bool playOnStart = false;

    void onStart() override;
    void onDisable() override;
    void onDestroy() override;

    void playOneShot(const AudioClip& c, float volumeScale = 1.0f);
    // An empty reference (a clip missing from a list in the scene) logs an error, plays nothing.
    void playOneShot(const AssetRef<AudioClip>& c, float volumeScale = 1.0f);
    void play();
    void stop();

  private:
    friend class AudioMixer;
    bool canPlay(const std::string& what);
    // In the mixer from the first play until disabled: leaving stops what it started, and a
    // source that never played never makes a mixer while the scene is torn down.
    ServiceMembership<AudioMixer> mixer_;
    std::uint64_t owner_ = 0;  // given by the mixer the first time this source plays
    bool warnedDisabled_ = false;
};

}  // namespace brawler
