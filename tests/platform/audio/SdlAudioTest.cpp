/*
 * Exercises the mixer's real-device path against SDL's dummy driver, then its fallback when no
 * device opens. Each test picks the driver through SDL_AUDIODRIVER before calling openSdl(), and
 * the fixture puts the variable back afterwards. Playback advances on the audio thread, so the
 * tests poll the voice counters with a deadline, while the trace lines and the played list are
 * checked straight after the calls.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/audio/SoundSynth.h"
#include "support/TestWorld.h"

namespace brawler {
namespace {

// Waits (up to a generous limit, this is no timing test) for the audio thread to get somewhere.
template <class F>
bool eventually(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the deadline, so one that already holds returns true without
    // sleeping.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class SdlAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        // Copied into a string because a later setenv may invalidate the pointer getenv returned.
        // An unset variable leaves it empty, which TearDown takes as the cue to unset it again.
        if (const char* d = getenv("SDL_AUDIODRIVER")) saved = d;
        tw.world.traceListeners.push_back(
            [this](const std::string& k, const std::string& v) { trace.push_back(k + "=" + v); });
    }
    void TearDown() override {
        // Leaves the device before the environment changes back, and only if the world has a mixer
        // at all.
        tw.world.findService<AudioMixer>() ? tw.world.service<AudioMixer>().useSilent() : void();
        if (saved.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    }
    AudioMixer& mixer() { return tw.world.service<AudioMixer>(); }

    test::TestWorld tw;
    std::vector<std::string> trace;
    std::string saved;
};

TEST_F(SdlAudio, TheDummyDeviceOpensAndPlaysOneShotsToTheEnd) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(mixer().openSdl())
        << (tw.logLines->texts().empty() ? "" : tw.logLines->texts().back());
    EXPECT_TRUE(mixer().usingDevice());
    EXPECT_STREQ(mixer().backendName(), "sdl");
    EXPECT_TRUE(mixer().openSdl());  // already open: no second device
    mixer().setMasterVolume(0.4f);
    auto& sdl = dynamic_cast<SdlAudioBackend&>(mixer().backend());
    EXPECT_FLOAT_EQ(sdl.voices().masterVolume(), 0.4f);
    EXPECT_GT(sdl.rate(), 0);
    EXPECT_EQ(sdl.channels(), 2);

    auto click = SoundSynth::make("click");
    AudioSource& s = tw.scene().createObject("Speaker").addComponent<AudioSource>();
    s.playOneShot(*click);
    mixer().playOneShot(*click, 0.5f);
    EXPECT_EQ(trace, (std::vector<std::string>{"sound=click", "sound=click"}));
    EXPECT_EQ(mixer().played().size(), 2u);
    // Zero playing voices alone could also be true before the audio thread has picked anything up,
    // so the started count must reach 2 as well.
    ASSERT_TRUE(eventually(
        [&] { return sdl.voices().voicesStarted() == 2 && sdl.voices().playing() == 0; }));
    EXPECT_GE(sdl.voices().framesRendered(), click->frames());
    tw.frames(1);  // hands the finished voices back

    // play() restarts the source's own clip while one-shots go on; removing the source stops both.
    auto longSound = SoundSynth::make("skill");
    s.clip = {"skill", longSound};
    s.play();
    s.playOneShot(*longSound);
    s.play();
    // Two earlier one-shots plus play, one-shot, play make 5 started; the second play() replaced
    // the first, so only 2 still sound.
    ASSERT_TRUE(eventually(
        [&] { return sdl.voices().voicesStarted() == 5 && sdl.voices().playing() == 2; }));
    // Read while both voices still sound, so the difference below bounds how much was rendered
    // after the removal.
    const auto removedAt = sdl.voices().framesRendered();
    tw.scene().remove(s.object());
    tw.frames(1);
    ASSERT_TRUE(eventually([&] { return sdl.voices().playing() == 0; }));
    EXPECT_LT(sdl.voices().framesRendered() - removedAt,
              longSound->frames() / 2);  // cut off, not played out

    mixer().useSilent();
    EXPECT_FALSE(mixer().usingDevice());
}

TEST_F(SdlAudio, WithoutADeviceItStaysSilentAndSaysSoOnce) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(mixer().openSdl());
    EXPECT_FALSE(mixer().usingDevice());
    ASSERT_EQ(tw.logLines->lines.size(), 1u);
    EXPECT_TRUE(tw.logLines->lines[0].text.starts_with("audio: no sound device ("))
        << tw.logLines->lines[0].text;
    EXPECT_TRUE(tw.logLines->lines[0].text.ends_with("), playing silently"));
    EXPECT_EQ(tw.logLines->lines[0].level, LogLevel::Warning);  // a player sees it
    // The sound is still traced and counted as played with no device open.
    mixer().playOneShot(*SoundSynth::make("coin"));
    EXPECT_EQ(trace, (std::vector<std::string>{"sound=coin"}));
    EXPECT_EQ(mixer().played().size(), 1u);
}

}  // namespace
}  // namespace brawler
