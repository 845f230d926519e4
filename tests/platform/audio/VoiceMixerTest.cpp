/*
 * Tests mixing in two layers. VoiceMixer::mix is called directly with a list of voices and an
 * output buffer, so each expected sample can be worked out by hand. A VoiceMixer object adds start
 * and stop requests that take effect in render(); the fixture calls render() on the test's own
 * thread, one frame at a time, to keep the order fixed. The last test runs render() on a second
 * thread, where just the outcomes that don't depend on timing are checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/audio/VoiceMixer.h"

namespace brawler {
namespace {

// Samples are interleaved, so a clip holds frames times channels of them: 4 stereo frames need 8
// values.
AudioClip constant(float value, std::size_t frames, int rate = 44100, int channels = 1) {
    return AudioClip("c", rate, channels,
                     std::vector<float>(frames * static_cast<std::size_t>(channels), value));
}

// Takes the voices by value because mixing moves their play positions. A caller can then mix the
// same list again from the start, as the clamping test does with loud.
std::vector<float> mixed(std::vector<Voice> voices, int frames, int channels = 2,
                         float master = 1.0f, int rate = 44100) {
    std::vector<float> out(static_cast<std::size_t>(frames * channels),
                           99.0f);  // must be overwritten
    VoiceMixer::mix(voices, out.data(), frames, channels, rate, master);
    return out;
}

TEST(VoiceMixing, OverlappingVoicesAddUpWithTheirVolumes) {
    // 0.25 for 4 frames and 0.5 × 0.5 for 2 frames, one after the other in one clip each.
    const auto out =
        mixed({Voice::of(constant(0.25f, 4), 1.0f), Voice::of(constant(0.5f, 2), 0.5f)}, 6);
    // Six stereo frames are 12 samples: two frames at 0.25 + 0.25, two with the longer voice
    // alone, two of silence. The values are exact in binary, so plain equality works.
    const std::vector<float> expect = {0.5f,  0.5f,  0.5f, 0.5f, 0.25f, 0.25f,
                                       0.25f, 0.25f, 0.0f, 0.0f, 0.0f,  0.0f};
    EXPECT_EQ(out, expect);
}

TEST(VoiceMixing, TheSumIsClampedAfterTheMasterVolume) {
    const std::vector<Voice> loud = {Voice::of(constant(0.8f, 2), 1.0f),
                                     Voice::of(constant(0.7f, 2), 1.0f)};
    EXPECT_EQ(mixed(loud, 2, 1), (std::vector<float>{1.0f, 1.0f}));  // 1.5 clamps
    // 0.8 + 0.7 = 1.5, halved to 0.75. Clamping before the master volume would give 1.0 and then
    // 0.5.
    EXPECT_EQ(mixed(loud, 2, 1, 0.5f), (std::vector<float>{0.75f, 0.75f}));
    const std::vector<Voice> negative = {Voice::of(constant(-0.9f, 1), 1.0f),
                                         Voice::of(constant(-0.9f, 1), 1.0f)};
    EXPECT_EQ(mixed(negative, 1, 1), (std::vector<float>{-1.0f}));
    EXPECT_EQ(mixed(loud, 2, 1, 0.0f), (std::vector<float>{0.0f, 0.0f}));
}

TEST(VoiceMixing, ChannelsAreMappedToTheOutput) {
    const AudioClip stereo("s", 44100, 2, {0.2f, -0.4f});
    EXPECT_EQ(mixed({Voice::of(stereo, 1.0f)}, 1, 2), (std::vector<float>{0.2f, -0.4f}));
    EXPECT_EQ(mixed({Voice::of(constant(0.3f, 1), 1.0f)}, 1, 2),
              (std::vector<float>{0.3f, 0.3f}));                          // mono on both
    // Two channels into one are averaged: (0.2 - 0.4) / 2 = -0.1.
    EXPECT_NEAR(mixed({Voice::of(stereo, 1.0f)}, 1, 1)[0], -0.1f, 1e-6);  // down-mixed
    // Output channels beyond the clip's own are written as silence, not left as they were.
    EXPECT_EQ(mixed({Voice::of(stereo, 1.0f)}, 1, 4),
              (std::vector<float>{0.2f, -0.4f, 0.0f, 0.0f}));
}

TEST(VoiceMixing, OtherSampleRatesAreResampled) {
    // A 22050 Hz ramp lasts twice as many output frames at 44100, halfway values in between.
    const AudioClip ramp("r", 22050, 1, {0.0f, 0.4f, 0.8f});
    const auto out = mixed({Voice::of(ramp, 1.0f)}, 8, 1);
    // Each output frame advances the clip by half a frame. Frame 5 lies halfway between the last
    // sample and the silence after it, hence 0.4 before the zeros.
    const std::vector<float> expect = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.4f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < expect.size(); ++i) EXPECT_NEAR(out[i], expect[i], 1e-6) << i;
}

TEST(VoiceMixing, VoicesAdvanceAcrossCalls) {
    std::vector<Voice> v = {Voice::of(AudioClip("r", 44100, 1, {0.1f, 0.2f, 0.3f}), 1.0f)};
    std::vector<float> out(2);
    VoiceMixer::mix(v, out.data(), 2, 1, 44100, 1.0f);
    // Two of three frames are used up, so the voice must remember its place. The second call takes
    // the remaining 0.3 and fills the rest of the buffer with silence.
    EXPECT_FALSE(v[0].finished());
    VoiceMixer::mix(v, out.data(), 2, 1, 44100, 1.0f);
    EXPECT_NEAR(out[0], 0.3f, 1e-6);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_TRUE(v[0].finished());
}

// The hand-over to the audio thread, driven by calling render() here.
class Handover : public ::testing::Test {
  protected:
    // Renders a single stereo frame and returns its left sample; the mono clips used here sound
    // the same on both sides.
    float renderOne() {
        float out[2];
        mixer.render(out, 1, 2, 44100);
        return out[0];
    }
    // Room for three voices at once, few enough for a test to overfill.
    VoiceMixer mixer{3};
};

TEST_F(Handover, StartedVoicesPlayFromTheNextRenderAndFinish) {
    mixer.start(Voice::of(constant(0.1f, 2), 1.0f));
    mixer.start(Voice::of(constant(0.2f, 1), 1.0f));
    EXPECT_NEAR(renderOne(), 0.3f, 1e-6);
    // The one-frame voice ended within that render and no longer counts, while the other has a
    // frame left.
    EXPECT_EQ(mixer.playing(), 1);
    EXPECT_NEAR(renderOne(), 0.1f, 1e-6);
    EXPECT_EQ(renderOne(), 0.0f);
    EXPECT_EQ(mixer.playing(), 0);
    EXPECT_EQ(mixer.voicesStarted(), 2u);
    EXPECT_EQ(mixer.framesRendered(), 3u);
    mixer.collect();
}

TEST_F(Handover, StopsReachOnlyTheirOwnersVoicesOfTheKindAsked) {
    // The last two arguments are the owner and the one-shot flag. In stop() the second argument
    // selects one-shots and the third the owner's own clip. The three levels differ, so the sum
    // shows which voices remain: 0.7 without the 0.2 voice is 0.5, then without the 0.1 voice 0.4.
    mixer.start(Voice::of(constant(0.1f, 10), 1.0f, 7, true));
    mixer.start(Voice::of(constant(0.2f, 10), 1.0f, 7, false));
    mixer.start(Voice::of(constant(0.4f, 10), 1.0f, 8, true));
    EXPECT_NEAR(renderOne(), 0.7f, 1e-6);
    mixer.stop(7, false, true);  // owner 7's own clip only
    EXPECT_NEAR(renderOne(), 0.5f, 1e-6);
    mixer.stop(7, true, true);
    EXPECT_NEAR(renderOne(), 0.4f, 1e-6);
    mixer.stopAll();
    EXPECT_EQ(renderOne(), 0.0f);
}

TEST_F(Handover, TheOldestVoiceGivesWayWhenAllAreBusy) {
    // Each level is twice the one before, so the sum identifies the voice that is missing. Losing
    // the newest instead of the oldest would give 0.07.
    for (float v : {0.01f, 0.02f, 0.04f, 0.08f}) mixer.start(Voice::of(constant(v, 10), 1.0f));
    EXPECT_NEAR(renderOne(), 0.14f, 1e-6);  // 0.01 was dropped for 0.08
    EXPECT_EQ(mixer.playing(), 3);
}

TEST_F(Handover, MasterVolumeAppliesToTheDevice) {
    mixer.setMasterVolume(0.5f);
    mixer.start(Voice::of(constant(0.6f, 2), 1.0f));
    EXPECT_NEAR(renderOne(), 0.3f, 1e-6);
}

TEST(VoiceMixerThreads, GameThreadAndAudioThreadRunTogether) {
    // Under the sanitizers this shows the hand-over is free of races and leaks.
    VoiceMixer mixer(8);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> out(128);
        while (!done.load()) mixer.render(out.data(), 64, 2, 44100);
    });
    for (int i = 0; i < 2000; ++i) {
        // Owners cycle from 1 to 4 and two in three voices are one-shots, so the stops below meet
        // voices of both kinds.
        mixer.start(Voice::of(constant(0.01f, 50), 1.0f, static_cast<std::uint64_t>(i % 4 + 1),
                              i % 3 != 0));
        if (i % 7 == 0) mixer.stop(static_cast<std::uint64_t>(i % 4 + 1), true, true);
        if (i % 10 == 0) mixer.collect();
    }
    // The loop above may end before the audio thread has run at all. Setting done at that point
    // could let it quit with nothing rendered, and the checks below would fail.
    while (mixer.voicesStarted() == 0)
        std::this_thread::yield();  // the audio thread got the lock at least once
    // Must come before join(), which would otherwise wait forever on the thread's loop.
    done = true;
    audio.join();
    mixer.collect();
    EXPECT_GT(mixer.framesRendered(), 0u);
    EXPECT_GT(mixer.voicesStarted(), 0u);
}

}  // namespace
}  // namespace brawler
