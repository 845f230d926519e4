#include <benchmark/benchmark.h>

#include "platform/audio/SoundSynth.h"
#include "platform/audio/VoiceMixer.h"

namespace brawler {
namespace {

// One device buffer (512 stereo frames at 44.1 kHz, 11.6 ms of sound) with N voices playing;
// the callback has to stay far below the buffer's length.
void BM_MixBuffer(benchmark::State& state) {
    auto clip = SoundSynth::make("skill");
    std::vector<Voice> voices;
    for (int i = 0; i < state.range(0); ++i) voices.push_back(Voice::of(*clip, 0.5f));
    std::vector<float> out(512 * 2);
    for (auto _ : state) {
        for (Voice& v : voices) v.position = 0.0;
        VoiceMixer::mix(voices, out.data(), 512, 2, 44100, 1.0f);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixBuffer)->Arg(1)->Arg(16)->Arg(48);

// Making every built-in sound, as a scene that names them all would at load.
void BM_SynthesiseAllSounds(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& name : SoundSynth::names())
            benchmark::DoNotOptimize(SoundSynth::make(name));
}
BENCHMARK(BM_SynthesiseAllSounds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brawler
