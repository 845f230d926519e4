/*
 * Checks that WAV bytes become clips of float samples between -1 and 1, or are refused with a
 * readable reason. The input is assembled byte by byte, so the reader is tested against the format
 * and not just against the project's own encoder. One builder makes a complete stereo file at
 * fixed offsets, which the damage tests patch; another wraps arbitrary chunks for the sample
 * layouts and malformed cases. Most tests parse from memory, and the ones about paths and clip
 * names go through files in the system's temporary folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/audio/WavFile.h"

namespace brawler {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low n bytes of v, lowest first, as WAV requires. 22050 is 0x5622, so with n = 4 it
// becomes 22 56 00 00.
void put(Bytes& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters, so shorter ids need their padding: the "fmt " id includes a
// trailing space.
void tag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}

// A WAV laid out by hand: 16-bit stereo at 22050 Hz, with an odd-sized chunk before the data
// (padded to even, as writers do) so the parser has to walk chunks properly.
Bytes handMadeStereo(const std::vector<std::int16_t>& samples) {
    // The damage tests patch by byte offset, so field order and sizes here must not change: format
    // code at 20, channels at 22, rate at 24, block size at 32, bits at 34, the LIST chunk at 36,
    // the data chunk at 48 and the first sample at 56.
    Bytes b;
    tag(b, "RIFF");
    put(b, 0, 4);  // patched below
    tag(b, "WAVE");
    tag(b, "fmt ");
    put(b, 16, 4);
    put(b, 1, 2);          // PCM
    put(b, 2, 2);          // channels
    put(b, 22050, 4);      // rate
    put(b, 22050 * 4, 4);  // bytes per second
    put(b, 4, 2);          // block
    put(b, 16, 2);         // bits
    tag(b, "LIST");
    // The stored size is 3 although 4 bytes follow. A reader that skips just the stored size would
    // look for the next chunk one byte too early.
    put(b, 3, 4);
    b.insert(b.end(), {'a', 'b', 'c', 0});  // 3 bytes + pad
    tag(b, "data");
    // The size is in bytes, two per sample. Samples alternate left and right, so their number
    // should be even.
    put(b, static_cast<std::uint32_t>(samples.size() * 2), 4);
    for (std::int16_t s : samples) put(b, static_cast<std::uint16_t>(s), 2);
    // The RIFF size leaves out its own tag and size field, 8 bytes. Six samples make 56 + 12 = 68
    // bytes, so 60 is stored. The memcpy writes the host's byte order, which fits the format on a
    // little-endian machine.
    const auto riff = static_cast<std::uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

// RIFF/WAVE around the given chunks (bodies padded to even length).
Bytes riff(const std::vector<std::pair<const char*, Bytes>>& chunks) {
    Bytes b;
    tag(b, "RIFF");
    // This size stays 4 whatever chunks follow. The layout tests expect such files to load, so the
    // reader must not treat the field as the end of the data.
    put(b, 4, 4);
    tag(b, "WAVE");
    for (const auto& [id, body] : chunks) {
        tag(b, id);
        put(b, static_cast<std::uint32_t>(body.size()), 4);
        b.insert(b.end(), body.begin(), body.end());
        if (body.size() % 2) b.push_back(0);
    }
    return b;
}

// The prefix keeps the names apart from other files in the shared folder, and it shows up again in
// the clip name that the load test expects.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("brawler_audio_" + name)).string();
}

// Binary mode stops platforms that translate line ends from altering bytes. The stream closes at
// the end of the statement, so the file is complete on return.
void writeFile(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(WavFile, LoadsAHandWrittenFileFromDisk) {
    const std::string path = tempPath("stereo.wav");
    // Three frames of left and right: (0, 16384), (-32768, 32767) and (8192, -8192).
    writeFile(path, handMadeStereo({0, 16384, -32768, 32767, 8192, -8192}));
    std::string err;
    auto clip = WavFile::load(path, err);
    ASSERT_TRUE(clip) << err;
    EXPECT_EQ(clip->name, "brawler_audio_stereo");
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_EQ(clip->channels, 2);
    ASSERT_EQ(clip->frames(), 3u);
    // at() takes the frame and then the channel. Samples are divided by 32768, so 16384 gives 0.5
    // and -32768 exactly -1.
    EXPECT_FLOAT_EQ(clip->at(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(clip->at(1, 0), -1.0f);
    // 32767 / 32768 is just short of 1, hence the tolerance.
    EXPECT_NEAR(clip->at(1, 1), 1.0f, 1e-4);
    EXPECT_FLOAT_EQ(clip->at(2, 1), -0.25f);
    std::filesystem::remove(path);
}

TEST(WavFile, EncodeThenParseKeepsTheSamples) {
    std::vector<float> wave;
    for (int i = 0; i < 300; ++i) wave.push_back(std::sin(i * 0.1f) * 0.8f);
    const AudioClip original("tone", 48000, 1, wave);
    for (auto enc : {WavFile::Encoding::Pcm16, WavFile::Encoding::Float32}) {
        std::string err;
        auto back = WavFile::parse(WavFile::encode(original, enc), "tone", err);
        ASSERT_TRUE(back) << err;
        EXPECT_EQ(back->sampleRate, 48000);
        EXPECT_EQ(back->channels, 1);
        ASSERT_EQ(back->frames(), wave.size());
        // Rounding to 16 bits may be off by half a step, while floats must come back unchanged.
        // The wave peaks at 0.8, so clamping plays no part.
        const float tolerance = enc == WavFile::Encoding::Pcm16 ? 0.5f / 32768 : 0.0f;
        for (std::size_t i = 0; i < wave.size(); ++i)
            ASSERT_NEAR(back->at(i), wave[i], tolerance) << i;
    }
}

// fmt chunk body for mono at 8000 Hz; extensible adds the sub-format after the plain fields.
Bytes fmtBody(std::uint16_t code, std::uint16_t bits, bool extensible) {
    Bytes f;
    // The extensible form puts its own marker here and moves the real code into the sub-format
    // below.
    put(f, extensible ? 0xFFFE : code, 2);
    put(f, 1, 2);
    put(f, 8000, 4);
    // For 24 bits this gives 24000 bytes per second and a block of 3 bytes.
    put(f, 8000u * bits / 8, 4);
    put(f, bits / 8u, 2);
    put(f, bits, 2);
    if (extensible) {
        // Bytes that follow this field: 2 for the bits, 4 for the mask and 16 for the GUID.
        put(f, 22, 2);
        put(f, bits, 2);
        put(f, 4, 4);     // channel mask
        put(f, code, 2);  // sub-format GUID, first two bytes
        // The rest of the GUID is left at zero, so these cases load only if the reader goes by the
        // first two bytes.
        f.insert(f.end(), 14, 0);
    }
    return f;
}

TEST(WavFile, DecodesEverySampleLayout) {
    struct Case {
        const char* what;
        std::uint16_t code, bits;
        bool extensible;
        Bytes sample;  // one sample, little-endian
        float expected;
    };
    const double minusHalf = -0.5;
    Bytes f64(8);
    std::memcpy(f64.data(), &minusHalf, 8);
    const float quarter = 0.25f;
    Bytes f32(4);
    std::memcpy(f32.data(), &quarter, 4);
    // Integers are scaled by half their range. 8-bit samples are centred on 128, so 0xC0 is (192 -
    // 128) / 128 = 0.5. The others are signed: 0xC00000 in 24 bits has its top bit set and must be
    // sign-extended to give -0.5, and 0x20000000 in 32 bits is a quarter of full scale.
    const std::vector<Case> cases = {
        {"8-bit unsigned", 1, 8, false, {0xC0}, 0.5f},
        {"16-bit", 1, 16, false, {0x00, 0xC0}, -0.5f},
        {"24-bit", 1, 24, false, {0x00, 0x00, 0x40}, 0.5f},
        {"24-bit negative", 1, 24, false, {0x00, 0x00, 0xC0}, -0.5f},
        {"32-bit int", 1, 32, false, {0, 0, 0, 0x20}, 0.25f},
        {"float", 3, 32, false, f32, 0.25f},
        {"double", 3, 64, false, f64, -0.5f},
        {"extensible 16-bit", 1, 16, true, {0x00, 0x40}, 0.5f},
        {"extensible float", 3, 32, true, f32, 0.25f},
    };
    for (const Case& c : cases) {
        std::string err;
        auto clip = WavFile::parse(
            riff({{"fmt ", fmtBody(c.code, c.bits, c.extensible)}, {"data", c.sample}}), "x", err);
        ASSERT_TRUE(clip) << c.what << ": " << err;
        // The 8-bit body is one byte plus a pad byte; a second frame here would mean the pad was
        // decoded as sound.
        ASSERT_EQ(clip->frames(), 1u) << c.what;
        EXPECT_FLOAT_EQ(clip->at(0), c.expected) << c.what;
    }
}

TEST(WavFile, DamagedFilesGiveAReasonNotAClip) {
    const Bytes good = handMadeStereo({1, 2, 3, 4});
    // Overwrites bytes in a copy of good without changing its length, so at plus the new bytes
    // must stay within the 64 bytes of the file.
    auto patched = [&](std::size_t at, std::vector<std::uint8_t> with) {
        Bytes b = good;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    // Each case spoils one thing and names the reason it must produce. The cuts follow the layout
    // above: 12 bytes leave just the RIFF header, 48 end right before the data chunk, and dropping
    // 3 leaves 5 of the 8 data bytes promised. The huge chunk claims 0xFFFFFFFF bytes, a size that
    // would wrap around if added to a 32-bit offset.
    const std::vector<Case> cases = {
        {"empty", {}, "not a WAV file"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'},
         "not a WAV file"},
        {"header only", Bytes(good.begin(), good.begin() + 12), "no \"fmt \" chunk"},
        {"data cut short", Bytes(good.begin(), good.end() - 3), "\"data\" chunk is cut short"},
        {"no data chunk", Bytes(good.begin(), good.begin() + 48), "no \"data\" chunk"},
        {"fmt chunk too short", riff({{"fmt ", {1, 0, 1, 0}}, {"data", {}}}),
         "\"fmt \" chunk is too short"},
        {"only data", riff({{"data", {1, 2}}}), "no \"fmt \" chunk"},
        {"compressed", patched(20, {2, 0}), "unsupported sample format 2"},
        {"no channels", patched(22, {0, 0}), "unsupported channel count 0"},
        {"zero rate", patched(24, {0, 0, 0, 0}), "unsupported sample rate 0"},
        {"12-bit", patched(34, {12, 0}), "unsupported sample size of 12 bits"},
        {"wrong block size", patched(32, {3, 0}), "block size 3"},
        {"huge chunk", patched(36, {'J', 'U', 'N', 'K', 0xff, 0xff, 0xff, 0xff}), "cut short"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(WavFile::parse(c.bytes, "x", err)) << c.what;
        // Looks for the reason as a part of the message, so the wording around it is free to
        // change.
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
    }
}

TEST(WavFile, RandomlyCorruptedFilesNeverCrash) {
    Bytes good = handMadeStereo(std::vector<std::int16_t>(64, 1000));
    // A fixed seed gives the same 3000 files on each run, so a failure can be repeated.
    std::uint64_t seed = 12345;
    auto next = [&] {
        // Steps a linear congruential generator and returns the upper 31 bits of its state,
        // because the low bits of such a generator repeat after short cycles.
        return seed = seed * 6364136223846793005ull + 1442695040888963407ull, seed >> 33;
    };
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes b = good;
        // Changes one to six bytes. Every fifth round also cuts the file to a random shorter
        // length, possibly to nothing.
        for (int k = 0; k < 1 + round % 6; ++k)
            b[next() % b.size()] = static_cast<std::uint8_t>(next());
        if (round % 5 == 0) b.resize(next() % b.size());
        std::string err;
        auto clip = WavFile::parse(b, "x", err);
        if (!clip) {
            ++refused;
            EXPECT_FALSE(err.empty());
        } else {
            // Damage to sample data alone can still load, but the values must stay in range. NaN
            // fails both comparisons, so it is caught as well.
            for (float s : *clip->samples) ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(WavFile, UnreadablePathsNameTheFile) {
    std::string err;
    EXPECT_FALSE(WavFile::load(tempPath("does_not_exist.wav"), err));
    EXPECT_NE(err.find("does_not_exist.wav"), std::string::npos) << err;
    const std::string path = tempPath("garbage.wav");
    writeFile(path, Bytes(100, 0x42));
    EXPECT_FALSE(WavFile::load(path, err));
    // The message from load() is the path, a colon and the parser's own reason.
    EXPECT_NE(err.find(path + ": not a WAV file"), std::string::npos) << err;
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace brawler
