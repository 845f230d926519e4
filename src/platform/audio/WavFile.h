#pragma once
// WAV files: RIFF/WAVE with PCM (8, 16, 24, 32 bit) or IEEE float (32, 64 bit) samples,
// plain or WAVE_FORMAT_EXTENSIBLE. Anything else is refused with a message that says why.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace brawler {

class WavFile {
  public:
    enum class Encoding { Pcm16, Float32 };

    // The clip, or null with err saying what is wrong with the bytes.
    static std::shared_ptr<AudioClip> parse(std::span<const std::uint8_t> bytes,
                                            const std::string& name, std::string& err);
    // Reads a file; err starts with the path. The clip is named after the file's stem.
    static std::shared_ptr<AudioClip> load(const std::string& path, std::string& err);

    static std::vector<std::uint8_t> encode(const AudioClip& clip, Encoding enc = Encoding::Pcm16);
    static bool save(const std::string& path, const AudioClip& clip, std::string& err,
                     Encoding enc = Encoding::Pcm16);

    // Sound files larger than this are refused rather than read into memory.
    static constexpr std::size_t kMaxFileBytes = 64u << 20;
};

}  // namespace brawler
