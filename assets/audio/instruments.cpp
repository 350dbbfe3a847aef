/*
 * Synthesises each instrument's sample from sines and noise. Tonal sounds use a rate where middle
 * C is exactly 64 frames a cycle, are built from harmonics or struck modes, and pass through
 * looped, which normalises them and marks their last loop frames as the repeating part. Drums are
 * rendered at 22050 Hz, then trimmed and normalised by drum. Every Random has a fixed seed, so
 * each call produces the same samples.
 */
#include "audio/instruments.hpp"

#include <cmath>

#include "random.hpp"

namespace assets::audio {

namespace {

// 64 samples per cycle of middle C: every harmonic of it loops cleanly.
constexpr int kTonalRate = 16744;
constexpr int kDrumRate = 22050;
// 16744 / 64 gives 261.625 Hz; an octave up is 32 frames a cycle, two octaves down 256.
constexpr double kMiddleC = kTonalRate / 64.0;

// Harmonics of `base` (a whole number of cycles per `loop` frames) whose
// levels follow `level(k, t)`; after `loopStart` the levels freeze so the
// last `loop` frames repeat seamlessly.
template <typename Level>
Samples harmonics(double base, int count, double seconds, std::size_t loop, Level level) {
    // The requested length is rounded down to whole loops plus one more loop, so the sample is a
    // multiple of loop and at least one loop long.
    Samples s(framesOf(seconds, kTonalRate) / loop * loop + loop);
    const std::size_t frozen = s.size() - loop;
    for (int k = 1; k <= count; ++k) {
        const double hertz = base * k;
        // Harmonics at or above 45% of the rate, about 7535 Hz, are dropped; hertz grows with k,
        // so all later ones would be too.
        if (hertz >= kTonalRate * 0.45) break;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Levels stop changing at the loop's start while the sine's phase keeps using i; with
            // a whole number of cycles per loop, the loop's end meets its start.
            const double t = double(std::min(i, frozen)) / kTonalRate;
            s[i] += static_cast<float>(level(k, t) * std::sin(2 * kPi * hertz * double(i) / kTonalRate));
        }
    }
    return s;
}

// An instrument from a tonal sample that loops its last `loop` frames.
Instrument looped(std::string name, Samples data, std::size_t loop, double rootNote, int panning,
                  std::vector<std::pair<int, int>> envelope, int sustain) {
    Instrument in;
    in.name = std::move(name);
    normalise(data, -1);
    // The loop is the sample's tail: a 768-frame sample with a 256-frame loop starts looping at
    // frame 512.
    in.loopStart = data.size() - loop;
    in.loopLength = loop;
    in.data = std::move(data);
    in.rate = kTonalRate;
    in.rootNote = rootNote;
    in.panning = panning;
    in.envelope = std::move(envelope);
    in.sustain = sustain;
    return in;
}

Instrument drum(std::string name, Samples data, int panning) {
    Instrument in;
    in.name = std::move(name);
    trimTail(data, kDrumRate, -48, 0.01);
    normalise(data, -1);
    in.data = std::move(data);
    in.rate = kDrumRate;
    in.panning = panning;
    return in;
}

Samples noise(Random& random, std::size_t frames) {
    Samples s(frames);
    // random.unit() is scaled by 2 and shifted by 1 so the noise centres on zero.
    for (float& v : s) v = static_cast<float>(random.unit() * 2 - 1);
    return s;
}

// A struck tone: inharmonic modes that die in the attack, over harmonics that
// carry on into the loop and are then ended by the envelope.
Samples struck(double rootHz, std::size_t loop, const std::vector<std::pair<double, double>>& modes,
               double attackSeconds, double tonalDecay) {
    // Three harmonics at levels 1, 1/4 and 1/16, each decaying faster by its index; each
    // inharmonic mode is then added at its ratio of the root.
    Samples s = harmonics(rootHz, 3, attackSeconds, loop, [&](int k, double t) {
        return std::pow(0.25, k - 1) * std::exp(-t * k / tonalDecay);
    });
    for (const auto& [ratio, level] : modes) addMode(s, kTonalRate, 0, rootHz * ratio, level, attackSeconds * 0.8);
    return s;
}

}  // namespace

Instrument softPad(int panning) {
    // Three detuned voices of a soft saw; the detune is a whole cycle per loop.
    const std::size_t loop = 64 * 128;
    Samples s(loop);
    for (int voice = -1; voice <= 1; ++voice)
        for (int k = 1; k <= 10; ++k) {
            const double cycles = k * (128.0 + voice);
            // Harmonic levels fall as k^-1.4, the outer voices sit at 0.8, and the phases differ
            // per harmonic and voice so peaks do not line up.
            const double level = std::pow(k, -1.4) * (voice == 0 ? 1.0 : 0.8);
            const double phase = 1.7 * k * (voice + 2);
            for (std::size_t i = 0; i < loop; ++i)
                s[i] += static_cast<float>(level * std::sin(2 * kPi * cycles * double(i) / double(loop) + phase));
        }
    return looped("soft pad", std::move(s), loop, 60, panning, {{0, 0}, {14, 52}, {30, 64}, {70, 0}}, 2);
}

Instrument pluckedBass() {
    // Two octaves below middle C: 256 frames a cycle.
    const std::size_t loop = 256 * 2;
    Samples s = harmonics(kMiddleC / 4, 14, 0.25, loop, [](int k, double t) {
        // Each harmonic decays from full to a quarter of its level at 6k per second, so upper
        // harmonics fade first; the fundamental is raised by 1.3.
        return std::pow(k, -1.1) * (0.25 + 0.75 * std::exp(-t * k * 6)) * (k == 1 ? 1.3 : 1.0);
    });
    return looped("plucked bass", std::move(s), loop, 36, 128, {{0, 64}, {12, 44}, {60, 30}, {68, 0}}, 2);
}

Instrument marimba(int panning) {
    const std::size_t loop = 32 * 8;  // an octave above middle C: 32 frames a cycle
    Samples s = struck(kMiddleC * 2, loop, {{3.93, 0.35}, {9.2, 0.1}}, 0.2, 0.5);
    Random random(0x3A41);
    // 60 frames of quiet noise add a short strike at the start.
    mixInto(s, Samples(noise(random, 60)), kTonalRate, 0, 0.05);
    return looped("marimba", std::move(s), loop, 72, panning, {{0, 64}, {8, 36}, {20, 14}, {45, 0}}, -1);
}

Instrument bellLead(int panning) {
    const std::size_t loop = 32 * 8;
    Samples s = struck(kMiddleC * 2, loop, {{2.76, 0.45}, {5.4, 0.2}, {8.93, 0.08}}, 0.3, 1.5);
    return looped("bell", std::move(s), loop, 72, panning, {{0, 64}, {20, 40}, {60, 16}, {130, 0}}, -1);
}

Instrument steelDrum(int panning) {
    const std::size_t loop = 32 * 8;
    Samples s = harmonics(kMiddleC * 2, 5, 0.25, loop, [](int k, double t) {
        static constexpr double levels[] = {1.0, 0.7, 0.35, 0.2, 0.1};
        // Every harmonic decays, but the fundamental keeps a steady 0.3 on top, so the frozen loop
        // still has tone.
        return levels[k - 1] * std::exp(-t * (1 + k) * 2.5) + (k == 1 ? 0.3 : 0.0);
    });
    addMode(s, kTonalRate, 0, kMiddleC * 2 * 2.98, 0.2, 0.15);
    return looped("steel drum", std::move(s), loop, 72, panning, {{0, 64}, {10, 40}, {30, 18}, {70, 0}}, -1);
}

Instrument breathyFlute(int panning) {
    // Gentle beating between two voices a cycle apart per loop.
    const std::size_t loop = 32 * 128;
    // Three loops long, so the breath burst in the first loop has died away before the final loop
    // that repeats.
    Samples s(loop * 3);
    for (int voice = 0; voice < 2; ++voice)
        for (int k = 1; k <= 4; ++k) {
            static constexpr double levels[] = {1.0, 0.35, 0.12, 0.05};
            // Voices at 128 and 129 cycles per 4096-frame loop; the second, at 0.3 level, beats
            // once per loop against the first.
            const double cycles = k * (128.0 + voice);
            for (std::size_t i = 0; i < s.size(); ++i)
                s[i] += static_cast<float>(levels[k - 1] * (voice ? 0.3 : 1.0) *
                                           std::sin(2 * kPi * cycles * double(i) / double(loop) + voice));
        }
    // A puff of breath at the start, gone before the loop.
    Random random(0xF1);
    Biquad band(Biquad::Kind::bandpass, kTonalRate);
    // The breath is band-passed around three times an octave above middle C, about 1570 Hz.
    band.tune(kMiddleC * 2 * 3, 2);
    for (std::size_t i = 0; i < loop; ++i)
        s[i] += band(static_cast<float>((random.unit() * 2 - 1) * 1.6 * std::exp(-double(i) / kTonalRate / 0.04)));
    return looped("flute", std::move(s), loop, 72, panning, {{0, 0}, {4, 56}, {10, 64}, {30, 0}}, 2);
}

Instrument kickDrum() {
    Samples s(framesOf(0.35, kDrumRate));
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kDrumRate;
        // Pitch sweeps from 158 Hz down towards 48 Hz with a 30 ms time constant; phase is
        // accumulated so the changing frequency stays continuous.
        phase += 2 * kPi * (48 + 110 * std::exp(-t / 0.03)) / kDrumRate;
        // A 1 ms linear rise keeps the onset from clicking; the body decays over 120 ms.
        s[i] = static_cast<float>(std::sin(phase) * std::exp(-t / 0.12) * std::min(1.0, t / 0.001));
    }
    return drum("kick", std::move(s), 128);
}

Instrument snareDrum() {
    Random random(0x5AE);
    Samples s(framesOf(0.25, kDrumRate));
    Biquad high(Biquad::Kind::highpass, kDrumRate);
    high.tune(1800, 0.7);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kDrumRate;
        // High-passed noise decaying over 50 ms; the two modes added below give it body at 185 and
        // 330 Hz.
        s[i] = static_cast<float>(0.55 * high(static_cast<float>(random.unit() * 2 - 1)) * std::exp(-t / 0.05));
    }
    addMode(s, kDrumRate, 0, 185, 0.6, 0.12);
    addMode(s, kDrumRate, 0, 330, 0.3, 0.08);
    return drum("snare", std::move(s), 140);
}

Instrument hiHat(int panning) {
    Random random(0x4A7);
    Samples s = noise(random, framesOf(0.07, kDrumRate));
    Biquad high(Biquad::Kind::highpass, kDrumRate);
    high.tune(7000, 0.8);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(high(s[i]) * std::exp(-double(i) / kDrumRate / 0.015));
    return drum("hat", std::move(s), panning);
}

Instrument shaker(int panning) {
    Random random(0x5A4);
    Samples s = noise(random, framesOf(0.1, kDrumRate));
    Biquad band(Biquad::Kind::bandpass, kDrumRate);
    band.tune(6000, 1.2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kDrumRate;
        // A 15 ms rise and a 30 ms decay shape each shake.
        s[i] = static_cast<float>(band(s[i]) * std::min(1.0, t / 0.015) * std::exp(-t / 0.03));
    }
    return drum("shaker", std::move(s), panning);
}

Instrument rimClick(int panning) {
    Samples s;
    addMode(s, kDrumRate, 0, 1700, 1.0, 0.04);
    addMode(s, kDrumRate, 0, 820, 0.6, 0.05);
    Random random(0x41);
    Samples click = noise(random, 40);
    // A 40-frame noise click is mixed over the two ringing modes for the rim's attack.
    mixInto(s, click, kDrumRate, 0, 0.4);
    return drum("rim", std::move(s), panning);
}

}  // namespace assets::audio
