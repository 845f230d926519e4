/*
 * Builds mono clips by arithmetic: make() finds a recipe in the catalogue and runs it with the
 * sound's name, which seeds the noise for recipes that use any. A recipe sizes a buffer of doubles
 * in seconds, adds layers of tone, noise or voice into it, may saturate the sum, and hands it to
 * finish(), which turns it into a float clip. Layers of one sound share a single Noise, so the
 * order and number of draws are part of the result: adding, removing or swapping a draw changes
 * the noise after it.
 */
#include "platform/audio/SoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/core/Random.h"

namespace brawler {

namespace {

constexpr double kRate = SoundSynth::kSampleRate;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// splitmix64 seeded from the sound's name: stable across runs and independent of the world.
class Noise {
  public:
    explicit Noise(std::string_view seedText) {
        std::uint64_t h = 1469598103934665603ull;  // FNV-1a
        // The cast keeps bytes above 127 from being sign-extended, so a name hashes the same
        // whether char is signed or not.
        for (char c : seedText) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        state_ = h;
    }
    std::uint64_t next() { return splitmix64(state_); }
    // The shift leaves 53 bits, as many as a double holds exactly, and the factor is 1/2^53, so
    // the result lies in [0, 1) and cannot round up to 1.
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double a, double b) { return a + (b - a) * uniform(); }
    double white() { return 2.0 * uniform() - 1.0; }

  private:
    std::uint64_t state_;
};

// RBJ biquad, transposed direct form II.
class Biquad {
  public:
    void lowpass(double f, double q) { design(f, q, Kind::Low); }
    void highpass(double f, double q) { design(f, q, Kind::High); }
    void bandpass(double f, double q) { design(f, q, Kind::Band); }  // 0 dB at the centre
    // z1_ and z2_ carry the filter's memory from sample to sample. Retuning changes only the
    // coefficients, so a filter can sweep in mid-sound without restarting.
    double run(double x) {
        const double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

  private:
    enum class Kind { Low, High, Band };
    void design(double f, double q, Kind kind) {
        // The centre is held between 20 Hz and 19845 Hz (0.45 of the rate), below the 22050 Hz
        // limit where sin(w) reaches zero. The floor on q keeps alpha finite.
        const double w = kTwoPi * std::clamp(f, 20.0, kRate * 0.45) / kRate;
        const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * std::max(q, 0.05));
        const double a0 = 1.0 + alpha;
        switch (kind) {
            case Kind::Low:
                b0_ = b2_ = (1.0 - cw) / 2.0 / a0, b1_ = (1.0 - cw) / a0;
                break;
            case Kind::High:
                b0_ = b2_ = (1.0 + cw) / 2.0 / a0, b1_ = -(1.0 + cw) / a0;
                break;
            case Kind::Band:
                b0_ = alpha / a0, b1_ = 0.0, b2_ = -alpha / a0;
                break;
        }
        a1_ = -2.0 * cw / a0;
        a2_ = (1.0 - alpha) / a0;
    }
    // Until it is tuned, a filter passes its input through unchanged (b0 = 1, the rest 0).
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

using Buffer = std::vector<double>;

std::size_t samplesFor(double seconds) {
    // Rounds down: 0.045 s is 1984.5 samples and gives 1984. Times must not be negative, as the
    // result is unsigned.
    return static_cast<std::size_t>(seconds * kRate);
}
double timeOf(std::size_t i) {
    return static_cast<double>(i) / kRate;
}

// Rises linearly over `attack`, then decays exponentially with time constant `tau`.
double strike(double t, double attack, double tau) {
    // A layer's first sample can lie just before its start because samplesFor() rounds down: a
    // start of 0.075 s is sample 3307.5, so the loop begins at 3307 with t slightly negative.
    if (t < 0.0) return 0.0;
    // Both branches give 1 at t = attack, so the peak has no step. One tau later the level is
    // about 0.37.
    return t < attack ? t / attack : std::exp(-(t - attack) / tau);
}

// A sine whose frequency follows f(t); adds gain × envelope(t) × sin from time `start` on.
void addTone(Buffer& b, double start, const std::function<double(double)>& freq,
             const std::function<double(double)>& env, double gain) {
    double phase = 0.0;
    for (std::size_t i = samplesFor(start); i < b.size(); ++i) {
        const double t = timeOf(i) - start;
        b[i] += gain * env(t) * std::sin(kTwoPi * phase);
        // Phase is counted in cycles and summed step by step. Computing sin(2π f(t) t) instead
        // would give the wrong pitch whenever f changes with time.
        phase += freq(t) / kRate;
    }
}

// Filtered white noise; `shape` re-tunes the filter as time goes (every 32 samples).
void addNoise(Buffer& b, Noise& rng, double start,
              const std::function<void(Biquad&, double)>& shape,
              const std::function<double(double)>& env, double gain) {
    Biquad filter;
    for (std::size_t i = samplesFor(start); i < b.size(); ++i) {
        const double t = timeOf(i) - start;
        // Counted from the layer's own start, so the filter is tuned before its first sample. At
        // 44.1 kHz, 32 samples are about 0.7 ms, short enough for sweeps while sparing the sine
        // and cosine on the other samples.
        if ((i - samplesFor(start)) % 32 == 0) shape(filter, t);
        // Noise is drawn even where the envelope is zero, so the number of draws depends only on
        // the start and the buffer's length.
        b[i] += gain * env(t) * filter.run(rng.white());
    }
}

// Soft clipping relative to the buffer's own peak, so `drive` means the same for every sound.
void saturate(Buffer& b, double drive) {
    double top = 0.0;
    for (double s : b) top = std::max(top, std::abs(s));
    // A silent or empty buffer is left as it is, which also avoids dividing by zero.
    if (top <= 0.0) return;
    // The loudest sample becomes tanh(drive), about 0.92 for 1.6 and 0.98 for 2.4. A higher drive
    // lifts the quieter parts towards the peak; finish() sets the final level.
    for (double& s : b) s = std::tanh(drive * s / top);
}

// Short fades at both ends (no clicks), the DC taken out, and the peak set to `peak`.
std::shared_ptr<AudioClip> finish(std::string_view name, Buffer& b, double peak) {
    double mean = 0.0;
    for (double s : b) mean += s;
    mean /= static_cast<double>(std::max<std::size_t>(b.size(), 1));
    // The fades are 44 and 529 samples, but at most a quarter of the buffer each, so they cannot
    // overlap. For the 1984-sample click the fade-out is cut to 496. Under four samples both are 0
    // and neither division below is reached.
    const std::size_t fadeIn = std::min(b.size() / 4, samplesFor(0.001));
    const std::size_t fadeOut = std::min(b.size() / 4, samplesFor(0.012));
    double top = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        double g = 1.0;
        if (i < fadeIn) g = static_cast<double>(i) / static_cast<double>(fadeIn);
        if (b.size() - i <= fadeOut)
            g = std::min(g, static_cast<double>(b.size() - i - 1) / static_cast<double>(fadeOut));
        // The mean comes off before the gain is applied, so the faded ends land on exactly zero.
        // The peak is measured after both steps, so the scaling below meets `peak`.
        b[i] = (b[i] - mean) * g;
        top = std::max(top, std::abs(b[i]));
    }
    std::vector<float> out(b.size());
    // Silence stays silence instead of being divided by zero.
    const double scale = top > 0.0 ? peak / top : 0.0;
    for (std::size_t i = 0; i < b.size(); ++i)
        out[i] = static_cast<float>(std::clamp(b[i] * scale, -1.0, 1.0));
    return std::make_shared<AudioClip>(std::string(name), SoundSynth::kSampleRate, 1,
                                       std::move(out));
}

// ---- impacts -----------------------------------------------------------------------------

// A body thump (falling sine), a skin smack (band-passed noise) and some low rumble.
void addImpact(Buffer& b, Noise& rng, double start, double pitch, double bodyTau, double smackHz,
               double smackTau) {
    // The pitch starts at 2.4 times its resting value and drops with a 25 ms time constant: for 62
    // Hz it begins near 149 Hz.
    addTone(
        b, start, [=](double t) { return pitch * (1.0 + 1.4 * std::exp(-t / 0.025)); },
        [=](double t) { return strike(t, 0.001, bodyTau); }, 1.0);
    addNoise(
        b, rng, start, [=](Biquad& f, double) { f.bandpass(smackHz, 0.9); },
        [=](double t) { return strike(t, 0.0005, smackTau); }, 1.6);
    addNoise(
        b, rng, start, [](Biquad& f, double) { f.lowpass(380.0, 0.7); },
        [=](double t) { return strike(t, 0.002, bodyTau * 0.7); }, 1.2);
}

std::shared_ptr<AudioClip> punch(std::string_view name, int v) {
    Noise rng(name);
    // A higher v makes the sound longer, higher and brighter: v = 2 gives 0.26 s, an 80 Hz body
    // and a 2600 Hz smack.
    Buffer b(samplesFor(0.22 + 0.02 * v));
    addImpact(b, rng, 0.0, 62.0 + 9.0 * v, 0.055, 1700.0 + 450.0 * v, 0.011);
    saturate(b, 1.6);
    return finish(name, b, 0.9);
}

std::shared_ptr<AudioClip> kick(std::string_view name, int v) {
    Noise rng(name);
    const double lead = 0.06 + 0.01 * v;  // the leg swinging through the air before it lands
    Buffer b(samplesFor(lead + 0.3));
    // The swing grows with the square of time while its band climbs from 500 to 1900 Hz, then cuts
    // to zero at `lead`, where the impact begins.
    addNoise(
        b, rng, 0.0, [=](Biquad& f, double t) { f.bandpass(500.0 + 1400.0 * t / lead, 1.2); },
        [=](double t) { return t < lead ? std::pow(t / lead, 2.0) : 0.0; }, 0.5);
    addImpact(b, rng, lead, 48.0 + 7.0 * v, 0.085, 1150.0 + 300.0 * v, 0.018);
    saturate(b, 1.8);
    return finish(name, b, 0.9);
}

std::shared_ptr<AudioClip> lightHit(std::string_view name, int v) {
    Noise rng(name);
    Buffer b(samplesFor(0.16));
    // Two noise layers carry this sound, a very short bright crack and a longer mid-range slap;
    // the tone under them is at half gain.
    addNoise(
        b, rng, 0.0, [=](Biquad& f, double) { f.highpass(2600.0 + 500.0 * v, 0.7); },
        [](double t) { return strike(t, 0.0003, 0.007); }, 1.2);
    addNoise(
        b, rng, 0.0, [=](Biquad& f, double) { f.bandpass(850.0 + 250.0 * v, 1.1); },
        [](double t) { return strike(t, 0.0008, 0.024); }, 1.4);
    addTone(
        b, 0.0, [=](double t) { return (150.0 + 30.0 * v) * (1.0 + std::exp(-t / 0.02)); },
        [](double t) { return strike(t, 0.001, 0.035); }, 0.5);
    saturate(b, 1.3);
    return finish(name, b, 0.85);
}

std::shared_ptr<AudioClip> heavyHit(std::string_view name, int v) {
    Noise rng(name);
    Buffer b(samplesFor(0.5 + 0.05 * v));
    // The boom falls from 2.9 times its resting pitch, about 110 Hz down to 38 Hz for v = 0, and
    // rings far longer than the noise above it.
    addTone(
        b, 0.0, [=](double t) { return (38.0 + 6.0 * v) * (1.0 + 1.9 * std::exp(-t / 0.04)); },
        [](double t) { return strike(t, 0.002, 0.14); }, 1.0);
    // The low-pass closes from 1400 to 500 Hz in 0.2 s and then holds. Without the min it would go
    // on down to the filter's 20 Hz floor within the clip.
    addNoise(
        b, rng, 0.0,
        [](Biquad& f, double t) { f.lowpass(1400.0 - 900.0 * std::min(t / 0.2, 1.0), 0.8); },
        [](double t) { return strike(t, 0.001, 0.07); }, 1.5);
    addNoise(
        b, rng, 0.0, [](Biquad& f, double) { f.highpass(3200.0, 0.7); },
        [](double t) { return strike(t, 0.0003, 0.01); }, 0.6);
    saturate(b, 2.4);
    return finish(name, b, 0.92);
}

// ---- tones and sweeps --------------------------------------------------------------------

// Weights 1/k^tilt for harmonics 1..count (index 0 unused).
std::vector<double> harmonicWeights(int count, double tilt) {
    std::vector<double> w(static_cast<std::size_t>(count) + 1, 0.0);
    for (int k = 1; k <= count; ++k) w[static_cast<std::size_t>(k)] = 1.0 / std::pow(k, tilt);
    return w;
}

// Σ w_k sin(2π k phase) over the harmonics below `ceiling` Hz, faded out over the last 1.5 kHz
// so none pops in or out as the pitch moves. sin(kx) comes from the recurrence
// sin(kx) = 2cos(x) sin((k-1)x) - sin((k-2)x), which keeps voices cheap to make.
double harmonicSum(double phase, double f, const std::vector<double>& w, double ceiling) {
    const double x = kTwoPi * phase, twoCos = 2.0 * std::cos(x);
    // The recurrence starts from sin(0) and sin(x), so `cur` is sin(kx) at the top of each pass.
    double prev = 0.0, cur = std::sin(x), sum = 0.0;
    for (std::size_t k = 1; k < w.size(); ++k) {
        // With f = 1000 and a ceiling of 9000, harmonic 8 is scaled by 1000/1500 = 0.67 and
        // harmonic 9 by 0. For a positive f the fade only shrinks as k grows, so the loop can stop
        // at the first zero.
        const double fade = std::clamp((ceiling - static_cast<double>(k) * f) / 1500.0, 0.0, 1.0);
        if (fade <= 0.0) break;
        sum += fade * w[k] * cur;
        const double next = twoCos * cur - prev;
        prev = cur;
        cur = next;
    }
    return sum;
}

// Additive tone: harmonics 1/k^tilt, band-limited, so no aliasing at any pitch.
void addHarmonics(Buffer& b, double start, const std::function<double(double)>& freq,
                  const std::function<double(double)>& env, double gain, int count, double tilt) {
    const std::vector<double> w = harmonicWeights(count, tilt);
    double phase = 0.0;
    for (std::size_t i = samplesFor(start); i < b.size(); ++i) {
        const double t = timeOf(i) - start, f = freq(t);
        b[i] += gain * env(t) * harmonicSum(phase, f, w, 9000.0);
        phase += f / kRate;
        // Dropping whole cycles keeps the phase small and precise. It is inaudible because every
        // harmonic is a whole multiple of the phase.
        phase -= std::floor(phase);
    }
}

std::shared_ptr<AudioClip> skill(std::string_view name) {
    Noise rng(name);
    const double len = 1.2;
    Buffer b(samplesFor(len));
    // Climbs 2.5 octaves in 0.9 s, from 170 Hz to about 962 Hz, then holds there; a 6 Hz vibrato
    // moves it by 1.5% either way.
    auto rise = [](double t) {
        const double vib = 1.0 + 0.015 * std::sin(kTwoPi * 6.0 * t);
        return 170.0 * std::pow(2.0, 2.5 * std::min(t / 0.9, 1.0)) * vib;
    };
    // Fades in over 50 ms and out over the last 350 ms, reaching zero at `len`.
    auto env = [=](double t) {
        return std::min(t / 0.05, 1.0) * std::clamp((len - t) / 0.35, 0.0, 1.0);
    };
    addHarmonics(b, 0.0, rise, env, 1.0, 8, 1.0);
    addHarmonics(
        b, 0.0, [&](double t) { return rise(t) * 1.5; }, env, 0.45, 6, 1.2);  // a fifth above
    addNoise(
        b, rng, 0.0, [&](Biquad& f, double t) { f.bandpass(2.0 * rise(t), 4.0); }, env, 0.6);
    for (int k = 0; k < 6; ++k) {  // sparkles as the sweep tops out
        // The time is drawn before the pitch. The latest start, 1.05 s, still leaves 0.15 s of the
        // buffer for a sparkle to decay.
        const double at = rng.range(0.8, 1.05), hz = rng.range(2200.0, 4200.0);
        addTone(
            b, at, [=](double) { return hz; }, [](double t) { return strike(t, 0.002, 0.06); },
            0.25);
    }
    return finish(name, b, 0.85);
}

std::shared_ptr<AudioClip> jump(std::string_view name) {
    Noise rng(name);
    Buffer b(samplesFor(0.26));
    addNoise(
        b, rng, 0.0, [](Biquad& f, double t) { f.bandpass(700.0 + 9000.0 * t, 1.3); },
        [](double t) { return strike(t, 0.025, 0.07); }, 1.0);
    // The pitch doubles every 0.16 s, from 240 Hz to about 740 Hz at the end of the clip.
    addHarmonics(
        b, 0.0, [](double t) { return 240.0 * std::pow(2.0, t / 0.16); },
        [](double t) { return strike(t, 0.01, 0.07); }, 0.45, 4, 1.6);
    return finish(name, b, 0.7);
}

std::shared_ptr<AudioClip> coin(std::string_view name) {
    Buffer b(samplesFor(0.5));
    const double split = 0.075;  // B5, then E6 rings out
    // With a decay constant of a full second the first note is still at about 0.93 when it is cut
    // at `split`, where the second takes over. There is no noise here, so the name only labels the
    // clip.
    addHarmonics(
        b, 0.0, [](double) { return 987.77; },
        [=](double t) { return t < split ? strike(t, 0.002, 1.0) : 0.0; }, 1.0, 3, 1.8);
    addHarmonics(
        b, split, [](double) { return 1318.51; }, [](double t) { return strike(t, 0.002, 0.14); },
        1.0, 3, 1.8);
    return finish(name, b, 0.7);
}

std::shared_ptr<AudioClip> click(std::string_view name) {
    Noise rng(name);
    Buffer b(samplesFor(0.045));
    addTone(
        b, 0.0, [](double) { return 1900.0; }, [](double t) { return strike(t, 0.0002, 0.004); },
        1.0);
    addNoise(
        b, rng, 0.0, [](Biquad& f, double) { f.highpass(4500.0, 0.7); },
        [](double t) { return strike(t, 0.0001, 0.0018); }, 0.8);
    return finish(name, b, 0.6);
}

std::shared_ptr<AudioClip> whoosh(std::string_view name) {
    Noise rng(name);
    const double len = 0.45;
    Buffer b(samplesFor(len));
    // The squared half sine is zero at both ends and peaks at 0.225 s. The band's centre follows
    // the same arc, from 450 to 2250 Hz and back, so the loudest moment is also the brightest.
    auto swell = [=](double t) { return std::pow(std::sin(kPi * t / len), 2.0); };
    addNoise(
        b, rng, 0.0,
        [=](Biquad& f, double t) { f.bandpass(450.0 + 1800.0 * std::sin(kPi * t / len), 1.6); },
        swell, 1.0);
    addNoise(
        b, rng, 0.0, [](Biquad& f, double) { f.lowpass(500.0, 0.7); }, swell, 0.5);
    return finish(name, b, 0.75);
}

// ---- voices ------------------------------------------------------------------------------

struct Vowel {
    double f1, f2, f3;
};
constexpr std::array<Vowel, 6> kVowels{{
    {800, 1200, 2500},  // a
    {450, 1900, 2550},  // e
    {300, 2300, 3000},  // i
    {500, 900, 2400},   // o
    {330, 800, 2300},   // u
    {650, 1700, 2500},  // ae
}};
constexpr Vowel kClosed{250, 900, 2200};  // lips shut: the "m"/"b" of a syllable's onset

Vowel blend(const Vowel& a, const Vowel& b, double k) {
    // Callers pass plain time ramps that run below 0 and above 1; clamping holds the first or last
    // vowel there.
    k = std::clamp(k, 0.0, 1.0);
    return {a.f1 + (b.f1 - a.f1) * k, a.f2 + (b.f2 - a.f2) * k, a.f3 + (b.f3 - a.f3) * k};
}

// A glottal buzz at pitch(t) with a little breath, shaped by three formant resonators.
struct VoiceLine {
    std::function<double(double)> pitch;
    std::function<Vowel(double)> vowel;
    std::function<double(double)> env;
    double breath = 0.08;
    double rasp = 0.0;  // amplitude flutter for screams
};

void addVoice(Buffer& b, Noise& rng, double start, const VoiceLine& line) {
    std::array<Biquad, 3> formants;
    constexpr std::array<double, 3> kGains{1.0, 0.6, 0.3};
    // harmonicSum() stops at the 5500 Hz ceiling, so 80 weights are enough for any pitch down to
    // about 69 Hz; at 300 Hz only 18 are used.
    const std::vector<double> weights = harmonicWeights(80, 1.3);
    double phase = 0.0;
    for (std::size_t i = samplesFor(start); i < b.size(); ++i) {
        const double t = timeOf(i) - start, e = line.env(t);
        // Tuning comes before the silence check below because an envelope may start at zero;
        // otherwise the first audible samples would pass through untuned filters.
        if ((i - samplesFor(start)) % 32 == 0) {
            const Vowel v = line.vowel(t);
            // Centre divided by q gives the bandwidth, so these resonances stay 90, 110 and 160 Hz
            // wide whatever the vowel.
            formants[0].bandpass(v.f1, v.f1 / 90.0);
            formants[1].bandpass(v.f2, v.f2 / 110.0);
            formants[2].bandpass(v.f3, v.f3 / 160.0);
        }
        // Silent samples draw no noise and leave phase and filters standing, so here, unlike in
        // addNoise(), the envelope affects how many random numbers are used.
        if (e <= 0.0) continue;
        const double f = line.pitch(t);
        const double src = harmonicSum(phase, f, weights, 5500.0) + line.breath * 2.5 * rng.white();
        phase += f / kRate;
        phase -= std::floor(phase);
        double s = 0.0;
        for (int k = 0; k < 3; ++k)
            s += kGains[static_cast<std::size_t>(k)] *
                 formants[static_cast<std::size_t>(k)].run(src);
        // The gain swings between 1 - rasp and 1, 31 times a second: a rasp of 0.3 dips to 0.7.
        const double flutter = 1.0 - line.rasp * (0.5 + 0.5 * std::sin(kTwoPi * 31.0 * t));
        b[i] += e * flutter * s;
    }
}

std::shared_ptr<AudioClip> deathCry(std::string_view name, int v) {
    Noise rng(name);
    const double len = 0.9 + 0.15 * v;
    Buffer b(samplesFor(len + 0.05));
    const double base = 300.0 + 45.0 * v;
    // One pair of kVowels indices for each variant, so v must be 0, 1 or 2.
    const std::array<std::array<int, 2>, 3> vowels{{{0, 3}, {1, 4}, {5, 4}}};  // a→o, e→u, ae→u
    const Vowel from = kVowels[static_cast<std::size_t>(vowels[static_cast<std::size_t>(v)][0])];
    const Vowel to = kVowels[static_cast<std::size_t>(vowels[static_cast<std::size_t>(v)][1])];
    const double wobble = rng.range(4.5, 6.5);
    VoiceLine line;
    line.pitch = [=](double t) {  // a short rise, then the wail falls away
        // Both branches meet at 1.15 when t = 0.1. For a base of 300 Hz the cry rises to 345 Hz
        // and ends near 145 Hz, before the wobble.
        const double shape =
            t < 0.1 ? 1.0 + 0.15 * t / 0.1 : 1.15 * std::pow(0.42, (t - 0.1) / (len - 0.1));
        return base * shape * (1.0 + 0.03 * std::sin(kTwoPi * wobble * t));
    };
    // The first vowel holds for 0.15 s, and the second is reached 0.15 s before the end.
    line.vowel = [=](double t) { return blend(from, to, (t - 0.15) / (len - 0.3)); };
    line.env = [=](double t) {
        // The power keeps the cry strong for long: still about 0.82 halfway, then falling ever
        // faster to zero at `len`.
        return std::min(t / 0.03, 1.0) * std::clamp(1.0 - std::pow(t / len, 2.5), 0.0, 1.0);
    };
    line.breath = 0.1 + 0.04 * v;
    line.rasp = 0.15 * v;
    addVoice(b, rng, 0.0, line);
    saturate(b, 1.2 + 0.4 * v);  // a strained throat
    return finish(name, b, 0.8);
}

// Gibberish talk: 3 to 6 syllables, each opening from closed lips into a vowel.
std::shared_ptr<AudioClip> chatter(std::string_view name, int v) {
    // Tempo, pitch and vowels all come from the name's seed; v only decides how the last syllable
    // ends.
    Noise rng(name);
    const double base = rng.range(165.0, 235.0);
    const int syllables = 3 + static_cast<int>(rng.next() % 4);
    struct Syllable {
        double start, len, pitch;
        Vowel vowel;
    };
    // All syllables are planned before any is rendered, because the buffer's size depends on where
    // the last one ends.
    std::vector<Syllable> plan;
    double at = 0.02;
    for (int s = 0; s < syllables; ++s) {
        // Braced initialisers are evaluated left to right, so length, pitch and vowel are drawn in
        // that order with any compiler.
        Syllable y{at, rng.range(0.09, 0.18), base * rng.range(0.85, 1.25),
                   kVowels[static_cast<std::size_t>(rng.next() % kVowels.size())]};
        plan.push_back(y);
        at += y.len + rng.range(0.03, 0.07);
    }
    const double ending = (v % 2 == 0) ? 1.25 : 0.8;  // a question or a statement
    Buffer b(samplesFor(at + 0.05));
    for (std::size_t s = 0; s < plan.size(); ++s) {
        const Syllable y = plan[s];
        // Only the last syllable takes the ending, up 25% or down 20% over its length; the others
        // sag by 5%.
        const double glide = s + 1 == plan.size() ? ending : 0.95;
        VoiceLine line;
        line.pitch = [=](double t) {
            return y.pitch * (1.0 + (glide - 1.0) * std::clamp(t / y.len, 0.0, 1.0));
        };
        line.vowel = [=](double t) { return blend(kClosed, y.vowel, t / 0.025); };
        line.env = [=](double t) {
            if (t > y.len) return 0.0;
            return std::min(t / 0.01, 1.0) * std::clamp((y.len - t) / 0.03, 0.0, 1.0);
        };
        line.breath = 0.05;
        // Each syllable is rendered in a short buffer of its own, then added at its offset, so
        // addVoice() need not run on to the end of the whole clip.
        Buffer part(samplesFor(y.len + 0.01));
        addVoice(part, rng, 0.0, line);
        const std::size_t offset = samplesFor(y.start);
        for (std::size_t i = 0; i < part.size() && offset + i < b.size(); ++i)
            b[offset + i] += part[i];
    }
    return finish(name, b, 0.7);
}

using Maker = std::function<std::shared_ptr<AudioClip>(std::string_view)>;

const std::vector<std::pair<std::string, Maker>>& catalogue() {
    static const auto list = [] {
        std::vector<std::pair<std::string, Maker>> l;
        // Names count from 1 but v counts from 0: "punch_1" is punch(n, 0). The stored lambda
        // copies `make` and `i`, as it outlives this call.
        auto numbered = [&l](const std::string& stem, int count, auto make) {
            for (int i = 0; i < count; ++i)
                l.emplace_back(stem + "_" + std::to_string(i + 1),
                               [=](std::string_view n) { return make(n, i); });
        };
        numbered("punch", 3, punch);
        numbered("kick", 3, kick);
        // hit_1 and hit_2 are light with v = 0 and 1; hit_3 and hit_4 are heavy, again with v = 0
        // and 1.
        numbered("hit", 4, [](std::string_view n, int i) {
            return i < 2 ? lightHit(n, i) : heavyHit(n, i - 2);
        });
        l.emplace_back("skill", skill);
        l.emplace_back("jump", jump);
        l.emplace_back("coin", coin);
        numbered("death", 3, deathCry);
        numbered("chatter", 5, chatter);
        l.emplace_back("click", click);
        l.emplace_back("whoosh", whoosh);
        return l;
    }();
    return list;
}

}  // namespace

const std::vector<std::string>& SoundSynth::names() {
    static const auto n = [] {
        std::vector<std::string> out;
        // Taken from the catalogue itself, so the names listed and the names make() accepts cannot
        // drift apart.
        for (const auto& [name, make] : catalogue()) out.push_back(name);
        return out;
    }();
    return n;
}

// Matches the whole name exactly and synthesises a new clip on each call; nothing is kept here, so
// a caller that needs the sound again should hold on to it.
std::shared_ptr<AudioClip> SoundSynth::make(std::string_view name) {
    for (const auto& [known, make] : catalogue())
        if (known == name) return make(name);
    return nullptr;
}

}  // namespace brawler
