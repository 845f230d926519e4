/*
 * Checks what the mixer does without a sound device, where a sound can be seen in two places: the
 * list from played() and the world's trace. Sounds get there straight through the mixer or through
 * an AudioSource, which applies its own volume and enabled flag first. The mixer is a world
 * service made on first use, so calling mixer() in a test is enough to create it.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "support/TestWorld.h"

namespace brawler {
namespace {

// The samples are only filler: the tests tell sounds apart by name.
AudioClip clip(const std::string& name) {
    return AudioClip(name, 44100, 1, std::vector<float>(441, 0.1f));
}

// Keeps each trace entry as key=value@frame, so one comparison covers what was played, in which
// order and when; "sound=hit_1@3" was played after three frames.
class SilentMixer : public ::testing::Test {
  protected:
    SilentMixer() {
        tw.world.traceListeners.push_back([this](const std::string& k, const std::string& v) {
            trace.push_back(k + "=" + v + "@" + std::to_string(tw.world.frameCount()));
        });
    }
    AudioMixer& mixer() { return tw.world.service<AudioMixer>(); }
    std::vector<std::string> playedNames() {
        std::vector<std::string> n;
        for (const PlayedSound& p : mixer().played()) n.push_back(p.clip);
        return n;
    }
    // The default name shows up in the log lines that the tests compare, so changing it here means
    // changing them too.
    AudioSource& source(const std::string& name = "Speaker") {
        return tw.scene().createObject(name).addComponent<AudioSource>();
    }

    test::TestWorld tw;
    std::vector<std::string> trace;
};

TEST_F(SilentMixer, IsTheDefaultAndOpensNoDevice) {
    EXPECT_FALSE(mixer().usingDevice());
    EXPECT_STREQ(mixer().backendName(), "silent");
}

TEST_F(SilentMixer, RecordsAndTracesEveryOneShotInOrder) {
    mixer().playOneShot(clip("punch_1"));
    tw.frames(3);
    mixer().playOneShot(clip("hit_1"), 0.25f);
    mixer().playOneShot(clip("punch_1"));
    ASSERT_EQ(playedNames(), (std::vector<std::string>{"punch_1", "hit_1", "punch_1"}));
    const auto& p = mixer().played();
    EXPECT_DOUBLE_EQ(p[0].time, 0.0);
    EXPECT_DOUBLE_EQ(p[1].time, tw.world.time());
    EXPECT_GT(p[1].time, 0.0);
    EXPECT_FLOAT_EQ(p[1].volume, 0.25f);
    EXPECT_TRUE(p[0].oneShot);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"sound=punch_1@0", "sound=hit_1@3", "sound=punch_1@3"}));
}

TEST_F(SilentMixer, KeepsOnlyTheLatestRecords) {
    // Plays the names 0 to kKept + 4; the oldest five, 0 to 4, drop out and "5" comes to the
    // front.
    for (std::size_t i = 0; i < AudioMixer::kKept + 5; ++i)
        mixer().playOneShot(clip(std::to_string(i)));
    EXPECT_EQ(mixer().played().size(), AudioMixer::kKept);
    EXPECT_EQ(mixer().played().front().clip, "5");
    EXPECT_EQ(trace.size(), AudioMixer::kKept + 5);  // the trace misses none
}

TEST_F(SilentMixer, VolumesAreClampedAndNonNumbersIgnored) {
    struct Case {
        float set, expect;
    } cases[] = {{0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}, {0.3f, 0.3f}};
    // The recorded volume is the sound's own and leaves out the master volume: with both at 0.5 it
    // is 0.5, not 0.25. A NAN volume for a sound counts as 0.
    for (const Case& c : cases) {
        mixer().setMasterVolume(c.set);
        mixer().playOneShot(clip("c"), c.set);
        EXPECT_FLOAT_EQ(mixer().played().back().volume, c.expect) << c.set;
    }
    // The last case left the master at 0.3, and NAN must not change it; this check depends on the
    // order of the cases.
    mixer().setMasterVolume(NAN);
    EXPECT_FLOAT_EQ(mixer().masterVolume(), 0.3f);
}

TEST_F(SilentMixer, SourcesScaleByTheirVolumeAndOneShotsGoThroughTheMixer) {
    AudioSource& s = source();
    s.volume = 0.5f;
    // The source's 0.5 times the call's 0.5 is recorded as 0.25; the next call gives no volume and
    // gets the source's 0.5.
    s.playOneShot(clip("coin"), 0.5f);
    s.playOneShot(clip("coin"));
    const auto& p = mixer().played();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FLOAT_EQ(p[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(p[1].volume, 0.5f);
    EXPECT_EQ(trace.size(), 2u);
}

TEST_F(SilentMixer, PlayOnStartPlaysTheSourcesClipOnceAtTheStartPhase) {
    AudioSource& s = source();
    s.clip = {"jump", std::make_shared<const AudioClip>(clip("jump"))};
    s.playOnStart = true;
    AudioSource& quiet = source("Quiet");
    quiet.clip = s.clip;
    // Adding the source plays nothing yet; the sound comes once the frames run, and the two
    // further frames do not repeat it.
    EXPECT_TRUE(mixer().played().empty());
    tw.frames(3);
    ASSERT_EQ(playedNames(), (std::vector<std::string>{"jump"}));
    EXPECT_FALSE(mixer().played()[0].oneShot);
    quiet.play();
    EXPECT_EQ(playedNames(), (std::vector<std::string>{"jump", "jump"}));
}

TEST_F(SilentMixer, MissingClipsAndDisabledSourcesPlayNothing) {
    AudioSource& s = source();
    s.play();  // no clip: nothing, like an empty slot in the editor
    s.playOneShot(AssetRef<AudioClip>{});
    EXPECT_TRUE(tw.logLines->contains("audio: playOneShot on Speaker without a clip"));
    s.setEnabled(false);
    s.playOneShot(clip("a"));
    s.playOneShot(clip("b"));
    EXPECT_EQ(tw.logLines->count("audio: AudioSource on Speaker is disabled; not playing a"), 1);
    // One line is for the missing clip and one for the disabled source; play() without a clip logs
    // nothing.
    EXPECT_EQ(tw.logLines->lines.size(),
              2u);  // the disabled source says so once, not once per call
    EXPECT_TRUE(mixer().played().empty());
    EXPECT_TRUE(trace.empty());
    s.setEnabled(true);
    s.playOneShot(clip("c"));
    EXPECT_EQ(playedNames(), (std::vector<std::string>{"c"}));
}

TEST_F(SilentMixer, TearingDownASceneWithSourcesThatNeverPlayedCreatesNoMixer) {
    source();
    tw.world.setScene(std::make_unique<Scene>(tw.world, "next"));
    // Asks with findService, which returns null for a service that does not exist; mixer() would
    // create the very thing that must be absent.
    EXPECT_EQ(tw.world.findService<AudioMixer>(), nullptr);
}

}  // namespace
}  // namespace brawler
