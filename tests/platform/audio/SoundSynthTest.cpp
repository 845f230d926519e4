/*
 * Checks the synthesised sounds from two sides: as raw clips out of SoundSynth::make, and as
 * assets asked for by name through an AssetStore. The raw clips are judged by numbers taken from
 * their samples, such as length, peak, burst count and pitch, so no reference recordings are
 * needed. The asset tests share a fixture that points the world's store at a temporary folder
 * before the first lookup, and they write their files there before asking for them. The last test
 * follows the full path from scene JSON through the loader and an AudioSource to the mixer's
 * record of what was played.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoundSynth.h"
#include "platform/audio/WavFile.h"
#include "platform/data/AssetStore.h"
#include "platform/data/SceneLoader.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace brawler {
namespace {

namespace fs = std::filesystem;

// Limits for the sounds whose names begin with prefix. Both ends of the length range are allowed,
// since the test compares with GE and LE.
struct Family {
    const char* prefix;
    double minSeconds, maxSeconds;
    bool struck;  // loudest in its first part, as a blow is
};
// Searched from the top, and the first matching prefix wins, so a prefix that is the start of
// another would have to come after it. For example "hit_3" takes the "hit_" row and must last
// between 0.1 and 0.7 seconds.
const Family kFamilies[] = {
    {"punch_", 0.1, 0.4, true},  {"kick_", 0.2, 0.5, true},     {"hit_", 0.1, 0.7, true},
    {"skill", 0.6, 2.0, false},  {"jump", 0.1, 0.5, false},     {"coin", 0.2, 0.8, false},
    {"death_", 0.5, 1.6, false}, {"chatter_", 0.3, 2.0, false}, {"click", 0.01, 0.1, true},
    {"whoosh", 0.2, 0.8, false},
};

const Family& familyOf(const std::string& name) {
    for (const Family& f : kFamilies)
        if (name.starts_with(f.prefix)) return f;
    // ADD_FAILURE marks the test as failed but lets it run on, so a valid reference still has to
    // be returned. A new sound in names() therefore needs a row in the table.
    ADD_FAILURE() << "no family for " << name;
    return kFamilies[0];
}

// Stretches of sound separated by at least 15 ms of near silence.
int bursts(const AudioClip& c) {
    // At 44100 Hz this is 220 samples. A rest shorter than one window at the end of the clip is
    // not measured.
    const std::size_t window = static_cast<std::size_t>(c.sampleRate) / 200;  // 5 ms
    int count = 0, quiet = 0;
    bool inBurst = false;
    for (std::size_t at = 0; at + window <= c.frames(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i) sum += c.at(i) * c.at(i);
        const double rms = std::sqrt(sum / static_cast<double>(window));
        if (rms > 0.05 && !inBurst) {
            ++count;
            inBurst = true;
        }
        // The two thresholds differ on purpose of counting: a level between 0.01 and 0.05 neither
        // opens a burst nor counts as quiet, so a sound wavering around 0.05 is still one burst.
        quiet = rms < 0.01 ? quiet + 1 : 0;
        // Three quiet windows in a row make the 15 ms. A single louder window sets the count back
        // to zero, so short dips inside a syllable don't split it.
        if (quiet >= 3) inBurst = false;
    }
    return count;
}

// The voice's pitch around time t, from the strongest autocorrelation between 80 and 600 Hz.
double pitchAt(const AudioClip& c, double t) {
    const auto start = static_cast<std::size_t>(t * c.sampleRate);
    // Long enough for the lowest pitch looked for: 80 Hz has a period of 12.5 ms, so about three
    // periods fit.
    const std::size_t n = static_cast<std::size_t>(c.sampleRate) / 25;  // 40 ms
    double best = 0;
    std::size_t bestLag = 0;
    // A lag is a candidate period in samples, so the highest pitch comes first. At 44100 Hz the
    // lags run from 73 to 551, which is about 604 down to 80 Hz.
    for (std::size_t lag = static_cast<std::size_t>(c.sampleRate) / 600;
         lag <= static_cast<std::size_t>(c.sampleRate) / 80; ++lag) {
        double r = 0;
        // The bound on i + lag keeps both reads inside the clip, so near its end fewer products
        // are summed.
        for (std::size_t i = start; i < start + n && i + lag < c.frames(); ++i)
            r += c.at(i) * c.at(i + lag);
        // Being strict, this keeps the shortest of several equally good lags. In silence no sum
        // rises above zero, bestLag stays 0 and the function returns 0 Hz instead of dividing by
        // it.
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    return bestLag ? static_cast<double>(c.sampleRate) / static_cast<double>(bestLag) : 0.0;
}

TEST(SoundSynth, KnowsTheGamesSounds) {
    const std::vector<std::string> expected = {
        "punch_1",   "punch_2",   "punch_3",   "kick_1",  "kick_2",    "kick_3",
        "hit_1",     "hit_2",     "hit_3",     "hit_4",   "skill",     "jump",
        "coin",      "death_1",   "death_2",   "death_3", "chatter_1", "chatter_2",
        "chatter_3", "chatter_4", "chatter_5", "click",   "whoosh"};
    EXPECT_EQ(SoundSynth::names(), expected);
    // Near misses: an empty name, a missing number, numbers just outside the range on both sides,
    // and a capital letter. Names must match exactly, and an unknown one gives a null result.
    for (const char* unknown : {"", "punch", "punch_0", "punch_4", "Punch_1", "chatter_6"})
        EXPECT_FALSE(SoundSynth::make(unknown)) << unknown;
}

TEST(SoundSynth, EverySoundIsAudibleInRangeAndTheSameEachTime) {
    for (const std::string& name : SoundSynth::names()) {
        SCOPED_TRACE(name);
        auto clip = SoundSynth::make(name);
        // Stops here on null, as the lines below dereference the clip.
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name, name);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_EQ(clip->sampleRate, SoundSynth::kSampleRate);
        const Family& f = familyOf(name);
        EXPECT_GE(clip->duration(), f.minSeconds);
        EXPECT_LE(clip->duration(), f.maxSeconds);

        double sum = 0, peak = 0;
        std::size_t peakAt = 0;
        for (std::size_t i = 0; i < clip->frames(); ++i) {
            const float s = clip->at(i);
            ASSERT_TRUE(std::isfinite(s) && s >= -1.0f && s <= 1.0f)
                << "sample " << i << " = " << s;
            sum += s * s;
            if (std::abs(s) > peak) {
                // The position of the first sample to reach the peak is kept for the check on
                // struck sounds further down.
                peak = std::abs(s);
                peakAt = i;
            }
        }
        EXPECT_GT(std::sqrt(sum / static_cast<double>(clip->frames())), 0.02);
        EXPECT_GT(peak, 0.5);
        EXPECT_LT(std::abs(clip->at(0)), 0.05);  // no click at either end
        EXPECT_LT(std::abs(clip->at(clip->frames() - 1)), 0.05);
        // The peak must fall within the first 40 percent of the clip: with 10000 frames, before
        // frame 4000. Sounds that swell or sustain are exempt.
        if (f.struck) {
            EXPECT_LT(static_cast<double>(peakAt) / static_cast<double>(clip->frames()), 0.4);
        }

        auto again = SoundSynth::make(name);
        // Both sides are dereferenced so that the sample values are compared, not the addresses.
        // Any randomness in the synthesis has to start from the same state on each call for this
        // to hold.
        EXPECT_EQ(*clip->samples, *again->samples);
    }
}

TEST(SoundSynth, VariantsDifferAndVoicesHaveTheirShape) {
    EXPECT_NE(*SoundSynth::make("punch_1")->samples, *SoundSynth::make("punch_2")->samples);
    EXPECT_NE(*SoundSynth::make("chatter_1")->samples, *SoundSynth::make("chatter_2")->samples);
    // Heavy hits ring on longer than light ones.
    EXPECT_GT(SoundSynth::make("hit_3")->duration(), 2 * SoundSynth::make("hit_1")->duration());
    // Chatter is several syllables; a death cry is one long wail.
    for (int i = 1; i <= 5; ++i)
        EXPECT_GE(bursts(*SoundSynth::make("chatter_" + std::to_string(i))), 3) << i;
    for (int i = 1; i <= 3; ++i) {
        auto cry = SoundSynth::make("death_" + std::to_string(i));
        EXPECT_EQ(bursts(*cry), 1) << i;
        // ...that starts high and falls away.
        const double early = pitchAt(*cry, 0.1), late = pitchAt(*cry, cry->duration() * 0.75);
        // With the 1.6 ratio below, a cry that starts at 400 Hz must have dropped under 250 Hz by
        // three quarters of its length.
        EXPECT_GT(early, 250.0) << i;
        EXPECT_GT(early, 1.6 * late) << i << ": " << early << " Hz then " << late << " Hz";
    }
}

// A data folder of its own for each test.
class SoundAssets : public ::testing::Test {
  protected:
    // The folders must exist before a test writes into them, because std::ofstream creates files
    // but not directories.
    void SetUp() override {
        fs::create_directories(root / "sounds");
        fs::create_directories(root / "scenes");
        assets().setRoot(root.string());
    }
    AssetStore& assets() { return tw.world.service<AssetStore>(); }
    // On failure the result is null and err holds the reason, which the tests search for the name
    // or path they expect.
    std::shared_ptr<const AudioClip> sound(const std::string& name, std::string& err) {
        return assets().get<AudioClip>("sound", name, err);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anyone reads it.
    void writeText(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

    test::TestWorld tw;
    test::TempDir root{"brawler-sound-assets"};
};

TEST_F(SoundAssets, BuiltinSoundsNeedNoFileAndAFileTakesPrecedence) {
    std::string err;
    auto builtin = sound("punch_1", err);
    ASSERT_TRUE(builtin) << err;
    EXPECT_EQ(*builtin->samples, *SoundSynth::make("punch_1")->samples);

    // Written before the first request for "coin", under the name of a built-in sound. The clip is
    // called "x" here, so the name check below shows that the loaded clip is named after the
    // asset.
    ASSERT_TRUE(WavFile::save((root / "sounds" / "coin.wav").string(),
                              AudioClip("x", 8000, 1, {0.5f, -0.5f}), err));
    auto file = sound("coin", err);
    ASSERT_TRUE(file) << err;
    EXPECT_EQ(file->name, "coin");
    // The odd rate and the two frames tell the file apart from the built-in coin, which lasts at
    // least 0.2 seconds.
    EXPECT_EQ(file->sampleRate, 8000);
    EXPECT_EQ(file->frames(), 2u);

    EXPECT_FALSE(sound("nope", err));
    EXPECT_NE(err.find("no sound \"nope\""), std::string::npos) << err;
}

TEST_F(SoundAssets, ADamagedFileIsReportedWithItsPath) {
    using namespace std::string_literals;
    // The s suffix makes a std::string of the full literal. Passed as a plain char pointer, the
    // text would end at the first zero byte, after five bytes.
    writeText(root / "sounds" / "broken.wav", "RIFF\x10\0\0\0WAVEjunk"s);
    std::string err;
    EXPECT_FALSE(sound("broken", err));
    EXPECT_NE(err.find((root / "sounds" / "broken.wav").string()), std::string::npos) << err;
}

TEST_F(SoundAssets, ASceneSourcePlaysItsClipOnStart) {
    writeText(root / "scenes" / "s.json", R"({"objects":[{"id":"a","name":"Speaker","components":[
        {"type":"AudioSource","fields":{"clip":"sound:whoosh","volume":0.5,"playOnStart":true}}]}]})");
    writeText(root / "scenes" / "bad.json", R"({"objects":[{"id":"a","name":"Speaker","components":[
        {"type":"AudioSource","fields":{"clip":"sound:wosh"}}]}]})");
    // The world is given the loader's address, so the loader has to stay in scope for both loads.
    SceneLoader loader;
    tw.world.setSceneSource(&loader);
    std::string err;
    // A misspelt clip fails the load itself, and the message names the clip, instead of leaving a
    // source that stays silent.
    EXPECT_FALSE(tw.world.loadSceneNow("bad", &err));
    EXPECT_NE(err.find("wosh"), std::string::npos) << err;

    ASSERT_TRUE(tw.world.loadSceneNow("s", &err)) << err;
    // Loading alone doesn't start components; playOnStart takes effect in the first frame after
    // it.
    tw.frames(1);
    const auto& played = tw.world.service<AudioMixer>().played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip, "whoosh");
    EXPECT_FLOAT_EQ(played[0].volume, 0.5f);
    EXPECT_FALSE(played[0].oneShot);
}

}  // namespace
}  // namespace brawler
