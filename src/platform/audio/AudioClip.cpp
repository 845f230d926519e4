/*
 * Wraps shared, read-only interleaved samples and derives frame count, duration and single samples
 * from them.
 */
#include "platform/audio/AudioClip.h"

#include <utility>

namespace brawler {

AudioClip::AudioClip(std::string clipName, int rate, int channelCount, std::vector<float> data)
    : name(std::move(clipName)),
      sampleRate(rate),
      channels(channelCount),
      samples(std::make_shared<const std::vector<float>>(std::move(data))) {}

std::size_t AudioClip::frames() const {
    if (!samples || channels <= 0) return 0;
    // Integer division drops an incomplete last frame: 5 stereo samples give 2 frames.
    return samples->size() / static_cast<std::size_t>(channels);
}

double AudioClip::duration() const {
    return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0;
}

float AudioClip::at(std::size_t frame, int channel) const {
    // In stereo, frame 3 channel 1 is index 3 * 2 + 1 = 7.
    return (
        *samples)[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
}

}  // namespace brawler
