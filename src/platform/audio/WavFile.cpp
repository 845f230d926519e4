/*
 * Converts WAV bytes to float samples in -1..1 and back. Reading goes from load, which takes in
 * the whole file, to parse, which finds the chunks, checks the format and only then decodes,
 * because decoding relies on the limits readFormat has enforced. Writing goes from save through
 * encode, which lays out a 44-byte header and then the samples. Failures are reported as text in
 * err, and load and save put the path in front.
 */
#include "platform/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace brawler {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Assembled byte by byte, so neither the host's byte order nor alignment matters: 0x44 0xAC gives
// 0xAC44, or 44100. The caller must know that two bytes are there.
std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
bool tagIs(const std::uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

struct Format {
    std::uint16_t code = 0;  // PCM or float once the extensible wrapper is undone
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
};

// Both spans are views into the caller's bytes and last no longer than those do. An unset optional
// means the chunk is absent, which differs from a chunk of size zero.
struct Chunks {
    std::optional<std::span<const std::uint8_t>> fmt;
    std::optional<std::span<const std::uint8_t>> data;
};

// Walks the chunks after "RIFF....WAVE"; a chunk that claims more bytes than the file has is an
// error, since its samples (or the format) would be partly missing.
bool findChunks(std::span<const std::uint8_t> b, Chunks& out, std::string& err) {
    std::size_t pos = 12;
    // Fewer than 8 leftover bytes cannot hold a chunk header, so they are ignored.
    while (pos + 8 <= b.size()) {
        const std::uint8_t* h = b.data() + pos;
        const std::size_t size = u32(h + 4);
        pos += 8;
        // Compared with the bytes that remain rather than as pos + size, which could wrap where
        // size_t is 32 bits wide.
        if (size > b.size() - pos) {
            err = "the \"" + std::string(reinterpret_cast<const char*>(h), 4) +
                  "\" chunk is cut short (" + std::to_string(size) + " bytes declared, " +
                  std::to_string(b.size() - pos) + " present)";
            return false;
        }
        auto body = b.subspan(pos, size);
        // The first chunk of each kind wins, and the two may come in either order because nothing
        // is decoded during the walk.
        if (tagIs(h, "fmt ") && !out.fmt) out.fmt = body;
        if (tagIs(h, "data") && !out.data) out.data = body;
        // A 5-byte chunk advances by 6. If the pad byte is absent at the end of the file, pos
        // lands past the end and the loop stops.
        pos += size + (size & 1);  // chunks are padded to an even length
    }
    // The comma expression stores the message and then returns false.
    if (!out.fmt) return err = "no \"fmt \" chunk", false;
    if (!out.data) return err = "no \"data\" chunk", false;
    return true;
}

bool readFormat(std::span<const std::uint8_t> f, Format& fmt, std::string& err) {
    if (f.size() < 16) return err = "the \"fmt \" chunk is too short", false;
    fmt.code = u16(f.data());
    fmt.channels = u16(f.data() + 2);
    // Capped before the cast so that a huge rate cannot turn negative; the range check below then
    // refuses it.
    fmt.sampleRate = static_cast<int>(std::min<std::uint32_t>(u32(f.data() + 4), 0x7fffffff));
    fmt.blockAlign = u16(f.data() + 12);
    fmt.bits = u16(f.data() + 14);
    if (fmt.code == kFormatExtensible) {
        if (f.size() < 26) return err = "the extensible \"fmt \" chunk is too short", false;
        fmt.code = u16(f.data() + 24);  // first two bytes of the sub-format GUID
    }
    if (fmt.code != kFormatPcm && fmt.code != kFormatFloat)
        return err = "unsupported sample format " + std::to_string(fmt.code) +
                     " (only PCM and float)",
               false;
    if (fmt.channels < 1 || fmt.channels > 8)
        return err = "unsupported channel count " + std::to_string(fmt.channels), false;
    if (fmt.sampleRate < 1000 || fmt.sampleRate > 384000)
        return err = "unsupported sample rate " + std::to_string(fmt.sampleRate), false;
    const bool bitsOk = fmt.code == kFormatPcm
                            ? (fmt.bits == 8 || fmt.bits == 16 || fmt.bits == 24 || fmt.bits == 32)
                            : (fmt.bits == 32 || fmt.bits == 64);
    if (!bitsOk)
        return err = "unsupported sample size of " + std::to_string(fmt.bits) + " bits", false;
    // This equality means samples are packed without gaps, which parse needs to step by bits / 8.
    // For example, 2 channels of 16 bits must give 4. With the checks above it also keeps
    // blockAlign above zero, so parse can divide by it.
    if (fmt.blockAlign != fmt.channels * fmt.bits / 8)
        return err = "block size " + std::to_string(fmt.blockAlign) + " does not match " +
                     std::to_string(fmt.channels) + " channels of " + std::to_string(fmt.bits) +
                     " bits",
               false;
    return true;
}

float clampSample(double v) {
    // NaN and both infinities become silence; clamp alone would let NaN through.
    if (!std::isfinite(v)) return 0.0f;
    return static_cast<float>(std::clamp(v, -1.0, 1.0));
}

// Expects a format that readFormat has accepted and bits / 8 readable bytes at p.
float decodeSample(const std::uint8_t* p, const Format& fmt) {
    if (fmt.code == kFormatFloat) {
        if (fmt.bits == 32) {
            float f;
            const std::uint32_t raw = u32(p);
            std::memcpy(&f, &raw, 4);
            return clampSample(f);
        }
        double d;
        const std::uint64_t raw = u32(p) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
        std::memcpy(&d, &raw, 8);
        return clampSample(d);
    }
    switch (fmt.bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1.0, 128 gives 0 and 255
            // gives 0.9921875.
            return static_cast<float>(static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<float>(static_cast<std::int16_t>(u16(p))) / 32768.0f;
        case 24: {
            std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
            // Extends the sign from bit 23: the bytes FF FF FF make 16777215, and subtracting
            // 16777216 gives -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v / 8388608.0);
        }
        default:
            // Only 32 bits can reach here. The division is done in double, so the value is rounded
            // once, on the way to float.
            return static_cast<float>(static_cast<std::int32_t>(u32(p)) / 2147483648.0);
    }
}

// Writes little-endian fields into a buffer sized up front.
struct ByteWriter {
    // The next byte to write. Each call moves it forward with no bounds check, so the buffer must
    // hold everything that will be written.
    std::uint8_t* p;
    void u16(std::uint16_t v) {
        *p++ = static_cast<std::uint8_t>(v);
        *p++ = static_cast<std::uint8_t>(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void tag(const char* t) {
        std::memcpy(p, t, 4);
        p += 4;
    }
};

}  // namespace

std::shared_ptr<AudioClip> WavFile::parse(std::span<const std::uint8_t> bytes,
                                          const std::string& name, std::string& err) {
    if (bytes.size() < 12 || !tagIs(bytes.data(), "RIFF") || !tagIs(bytes.data() + 8, "WAVE")) {
        err = "not a WAV file (no RIFF/WAVE header)";
        return nullptr;
    }
    Chunks chunks;
    Format fmt;
    // The order matters: readFormat dereferences chunks.fmt, which is set only if findChunks
    // succeeded.
    if (!findChunks(bytes, chunks, err) || !readFormat(*chunks.fmt, fmt, err)) return nullptr;
    const auto data = *chunks.data;
    const std::size_t frames =
        data.size() / static_cast<std::size_t>(fmt.blockAlign);  // a partial last frame is dropped
    const int bytesPerSample = fmt.bits / 8;
    std::vector<float> samples(frames * static_cast<std::size_t>(fmt.channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = decodeSample(data.data() + i * static_cast<std::size_t>(bytesPerSample), fmt);
    return std::make_shared<AudioClip>(name, fmt.sampleRate, fmt.channels, std::move(samples));
}

std::shared_ptr<AudioClip> WavFile::load(const std::string& path, std::string& err) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        err = path + ": cannot read the file (" + ec.message() + ")";
        return nullptr;
    }
    // Checked before the buffer is allocated; a file of exactly the limit is still accepted.
    if (size > kMaxFileBytes) {
        err = path + ": the file is too large for a sound (" + std::to_string(size) + " bytes)";
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    // If the file has shrunk since its size was taken, the read comes up short and fails here. An
    // empty file passes and is refused by parse for lacking a header.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()))) {
        err = path + ": cannot read the file";
        return nullptr;
    }
    std::string why;
    auto clip = parse(bytes, std::filesystem::path(path).stem().string(), why);
    if (!clip) err = path + ": " + why;
    return clip;
}

std::vector<std::uint8_t> WavFile::encode(const AudioClip& clip, Encoding enc) {
    const std::uint16_t bits = enc == Encoding::Pcm16 ? 16 : 32;
    // At least one channel, so the block size and byte rate in the header are never zero.
    const auto channels = static_cast<std::uint16_t>(std::max(clip.channels, 1));
    const std::size_t count = clip.frames() * channels;
    const auto dataBytes = static_cast<std::uint32_t>(count * (bits / 8));
    // 44 is 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header. For 100 stereo
    // frames of Pcm16, dataBytes is 400 and the buffer 444.
    std::vector<std::uint8_t> o(44 + dataBytes);
    ByteWriter w{o.data()};
    w.tag("RIFF");
    // The RIFF size leaves out its own tag and size field, hence 8 less than the whole: 436 in
    // that example.
    w.u32(36 + dataBytes);
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(16);
    w.u16(enc == Encoding::Pcm16 ? kFormatPcm : kFormatFloat);
    w.u16(channels);
    w.u32(static_cast<std::uint32_t>(clip.sampleRate));
    w.u32(static_cast<std::uint32_t>(clip.sampleRate) * channels * (bits / 8));
    w.u16(static_cast<std::uint16_t>(channels * (bits / 8)));
    w.u16(bits);
    w.tag("data");
    w.u32(dataBytes);
    for (std::size_t i = 0; i < count; ++i) {
        // Also makes the value finite, as lround needs. A full-scale 1.0 then scales to 32768, one
        // more than 16 bits can hold, and is written as 32767.
        const float s = clampSample((*clip.samples)[i]);
        if (enc == Encoding::Pcm16) {
            // The same scale as reading (/32768), so a file read back gives the samples written.
            const long q = std::clamp(std::lround(s * 32768.0f), -32768L, 32767L);
            w.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
        } else {
            std::uint32_t raw;
            std::memcpy(&raw, &s, 4);
            w.u32(raw);
        }
    }
    return o;
}

bool WavFile::save(const std::string& path, const AudioClip& clip, std::string& err, Encoding enc) {
    // Encoded before the file is opened, so running out of memory here leaves an existing file
    // untouched.
    const auto bytes = encode(clip, enc);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<std::streamsize>(bytes.size()))) {
        err = path + ": cannot write the file";
        return false;
    }
    return true;
}

}  // namespace brawler
