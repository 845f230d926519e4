#pragma once
// A sound: interleaved float samples in [-1, 1] at the clip's own rate and channel count.
// The samples are shared, so copies are cheap and a voice keeps them alive while it plays
// even if the asset store lets the clip go.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/AssetRef.h"

namespace brawler {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    std::shared_ptr<const std::vector<float>> samples;

    AudioClip() = default;
    AudioClip(std::string clipName, int rate, int channelCount, std::vector<float> data);

    std::size_t frames() const;
    double duration() const;
    bool empty() const { return frames() == 0; }
    // Sample of channel c at frame f (no bounds check beyond the clip's own).
    float at(std::size_t frame, int channel = 0) const;
};

template <>
struct AssetTraits<AudioClip> {
    static constexpr const char* kKind = "sound";
};

// A sound as components name it in data files.
using SoundRef = AssetRef<AudioClip>;

}  // namespace brawler
