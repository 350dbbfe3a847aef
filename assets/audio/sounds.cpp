// The game's sound effects, each synthesised: struck glass and stone as a few
// inharmonic decaying modes over a filtered noise click, bursts as showers of
// tiny shards, the interface blips and the event sounds as tuned tones.
#include <algorithm>
#include <cmath>
#include <string>

#include "audio/signal.hpp"
#include "audio/sound_file.hpp"
#include "generators.hpp"
#include "random.hpp"

namespace assets {

namespace {

using namespace audio;

constexpr int R = kSoundRate;

// White noise shaped by an envelope function of time in seconds and passed
// through a filter whose corner also follows time.
template <typename Envelope, typename Corner>
Samples filteredNoise(Random& random, double seconds, Biquad::Kind kind, double q, Envelope envelope, Corner corner) {
    Samples s(framesOf(seconds, R));
    Biquad filter(kind, R);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / R;
        if (i % 16 == 0) filter.tune(corner(t), q);
        s[i] = filter(static_cast<float>((random.unit() * 2 - 1) * envelope(t)));
    }
    return s;
}

// Glass ringing: a marble is a small solid sphere, its modes far apart and
// short-lived. `brightness` lifts the upper modes.
void glassRing(Samples& out, Random& random, double start, double base, double amplitude, double decay,
               int modes, double brightness) {
    static constexpr double ratios[] = {1.0, 1.53, 2.44, 3.17, 4.08, 5.21, 6.6};
    for (int m = 0; m < modes; ++m) {
        const double spread = 1 + random.range(-0.012, 0.012);
        const double a = amplitude * std::pow(brightness, m) * random.range(0.7, 1.0);
        addMode(out, R, start, base * ratios[m] * spread, a, decay / (1 + 0.45 * m), random.range(0, 2 * kPi));
    }
}

// The contact click itself: a few milliseconds of bright noise.
void contactClick(Samples& out, Random& random, double start, double amplitude, double length, double corner) {
    mixInto(out,
            filteredNoise(random, length, Biquad::Kind::highpass, 0.7,
                          [&](double t) { return amplitude * std::exp(-t / (length * 0.25)); },
                          [&](double) { return corner; }),
            R, start);
}

void marbleOnMarble(DataFolder& out, const char* name, int strength) {
    Random random(0xB2B0 + strength);
    Samples s;
    const double decay = 0.07 + 0.05 * strength;
    glassRing(s, random, 0, 2900 - 180 * strength, 1.0, decay, 3 + strength, 0.55 + 0.1 * strength);
    // The second marble answers a little lower, a hair later.
    glassRing(s, random, 0.0015, 2450 - 150 * strength, 0.7, decay * 0.8, 2 + strength, 0.5 + 0.1 * strength);
    contactClick(s, random, 0, 0.5 + 0.25 * strength, 0.004 + 0.002 * strength, 3500);
    trimTail(s, R, -50, 0.01);
    s.resize(std::min(s.size(), framesOf(0.28, R)));
    fadeEdges(s, R, 0.0005, 0.02);
    normalise(s, -1 - 4.5 * (2 - strength));
    writeWav(out, std::string("sounds/") + name, s, R);
}

void marbleOnScene(DataFolder& out, const char* name, int strength) {
    Random random(0xB250 + strength);
    Samples s;
    // A dull knock: low, quickly damped modes of stone or wood...
    static constexpr double ratios[] = {1.0, 2.31, 3.9, 5.6};
    const double base = 190 + 25 * strength;
    for (int m = 0; m < 2 + strength; ++m)
        addMode(s, R, 0, base * ratios[m] * random.range(0.98, 1.02), std::pow(0.6, m),
                (0.05 + 0.025 * strength) / (1 + 0.6 * m), random.range(0, 2 * kPi));
    // ...a thud of low noise, and the marble's own faint glassy tick on top.
    mixInto(s,
            filteredNoise(random, 0.06 + 0.02 * strength, Biquad::Kind::lowpass, 0.8,
                          [&](double t) { return 1.2 * std::exp(-t / 0.012); },
                          [&](double t) { return 1400 * std::exp(-t / 0.02) + 250; }),
            R, 0);
    glassRing(s, random, 0.001, 3300, 0.08 + 0.03 * strength, 0.04, 2, 0.5);
    trimTail(s, R, -50, 0.01);
    s.resize(std::min(s.size(), framesOf(0.28, R)));
    fadeEdges(s, R, 0.0005, 0.02);
    normalise(s, -1 - 4.5 * (2 - strength));
    writeWav(out, std::string("sounds/") + name, s, R);
}

// A marble bursting: a dull crack, then a shower of shards that thins out.
void burst(DataFolder& out, const char* name, std::uint64_t seed, double length, double pitch, int shards) {
    Random random(seed);
    Samples s;
    mixInto(s,
            filteredNoise(random, 0.25, Biquad::Kind::lowpass, 0.9,
                          [&](double t) { return 1.5 * std::exp(-t / 0.04); },
                          [&](double t) { return 3000 * std::exp(-t / 0.05) + 300; }),
            R, 0);
    addMode(s, R, 0, 95 * pitch, 0.9, 0.18);
    contactClick(s, random, 0, 1.2, 0.012, 2500);
    for (int i = 0; i < shards; ++i) {
        // Most shards land early; the stragglers sparkle at the end.
        const double u = random.unit();
        const double at = 0.005 + length * 0.8 * u * u;
        const double amplitude = 0.5 * std::exp(-at / (length * 0.35)) * random.range(0.3, 1.0);
        glassRing(s, random, at, pitch * random.range(1800, 5000), amplitude, random.range(0.03, 0.12), 3, 0.5);
        if (random.unit() < 0.4) contactClick(s, random, at, amplitude, 0.002, 5000);
    }
    // A hiss of fine grit under it all.
    mixInto(s,
            filteredNoise(random, length, Biquad::Kind::highpass, 0.7,
                          [&](double t) { return 0.12 * std::exp(-t / (length * 0.15)); },
                          [&](double) { return 3000; }),
            R, 0.01);
    trimTail(s, R, -55, 0.05);
    fadeEdges(s, R, 0.0005, 0.05);
    normalise(s, -1);
    writeWav(out, std::string("sounds/") + name, s, R);
}

// A tone whose frequency and level follow functions of time, with a touch of
// its octave and twelfth for body.
template <typename Pitch, typename Level>
Samples sweptTone(double seconds, Pitch pitch, Level level, double second = 0.3, double third = 0.1) {
    Samples s(framesOf(seconds, R));
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / R;
        phase += 2 * kPi * pitch(t) / R;
        s[i] = static_cast<float>(level(t) * (std::sin(phase) + second * std::sin(2 * phase) + third * std::sin(3 * phase)));
    }
    return s;
}

void menuClick(DataFolder& out) {
    Random random(0xC11C);
    Samples s = sweptTone(
        0.06, [](double t) { return 1900 - 700 * std::min(1.0, t / 0.03); },
        [](double t) { return std::exp(-t / 0.012); }, 0.25, 0.05);
    contactClick(s, random, 0, 0.6, 0.003, 4000);
    fadeEdges(s, R, 0.0003, 0.01);
    normalise(s, -1);
    writeWav(out, "sounds/menuclick.wav", s, R);
}

void keyClick(DataFolder& out) {
    Random random(0x4E7);
    // A typewriter-like tick: a very short bright click over a small wooden knock.
    Samples s;
    contactClick(s, random, 0, 1.0, 0.004, 3000);
    addMode(s, R, 0, 1250, 0.35, 0.02);
    addMode(s, R, 0, 3100, 0.2, 0.012);
    s.resize(std::min(s.size(), framesOf(0.035, R)));
    fadeEdges(s, R, 0.0003, 0.008);
    normalise(s, -1);
    writeWav(out, "sounds/keyclick.wav", s, R);
}

void menuBack(DataFolder& out) {
    Random random(0xBAC);
    // Two falling blips, a fourth apart: the click's answer, going back.
    Samples s;
    const auto blip = [&](double start, double from, double to) {
        mixInto(s,
                sweptTone(
                    0.07, [&](double t) { return from + (to - from) * std::min(1.0, t / 0.05); },
                    [](double t) { return std::exp(-t / 0.02); }, 0.25, 0.05),
                R, start);
    };
    blip(0, 1320, 1150);
    blip(0.055, 990, 820);
    contactClick(s, random, 0, 0.4, 0.003, 4000);
    fadeEdges(s, R, 0.0003, 0.015);
    normalise(s, -1);
    writeWav(out, "sounds/menuback.wav", s, R);
}

// A brass-like voice by frequency modulation: the index follows the level,
// so the note brightens as it swells, with a late gentle vibrato.
Samples brass(double hertz, double seconds) {
    Samples s(framesOf(seconds + 0.15, R));
    double carrier = 0, modulator = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / R;
        const double attack = std::min(1.0, t / 0.035);
        const double release = t < seconds ? 1.0 : std::max(0.0, 1 - (t - seconds) / 0.15);
        const double level = attack * release * (0.85 + 0.15 * std::exp(-t / 0.08));
        const double vibrato = 1 + 0.006 * std::min(1.0, t / 0.4) * std::sin(2 * kPi * 5.5 * t);
        modulator += 2 * kPi * hertz * vibrato / R;
        carrier += 2 * kPi * hertz * vibrato / R;
        s[i] = static_cast<float>(level * std::sin(carrier + (0.8 + 2.6 * level) * std::sin(modulator)));
    }
    return s;
}

void fanfare(DataFolder& out) {
    Samples s;
    // G4 C5 E5 as a quick pickup, then a held C major chord crowned with G5.
    const struct { double start, length; int note; double gain; } notes[] = {
        {0.00, 0.10, 67, 0.8}, {0.12, 0.10, 72, 0.8}, {0.24, 0.10, 76, 0.8},
        {0.36, 0.95, 79, 0.9}, {0.36, 0.95, 76, 0.5}, {0.36, 0.95, 72, 0.5}, {0.36, 0.95, 60, 0.45},
    };
    for (const auto& n : notes) mixInto(s, brass(midiToHz(n.note), n.length), R, n.start, n.gain);
    // A soft timpani-like roll under the last chord.
    addMode(s, R, 0.36, 98, 0.6, 0.9);
    addMode(s, R, 0.36, 147, 0.25, 0.6);
    fadeEdges(s, R, 0.001, 0.1);
    normalise(s, -1);
    writeWav(out, "sounds/papao.wav", s, R);
}

// A bell: modes in the ratios of a tuned bar, long and clear.
void bell(Samples& s, double start, double hertz, double amplitude, double decay) {
    static constexpr double ratios[] = {1.0, 2.76, 5.40, 8.93};
    static constexpr double levels[] = {1.0, 0.45, 0.22, 0.1};
    for (int m = 0; m < 4; ++m) addMode(s, R, start, hertz * ratios[m], amplitude * levels[m], decay / (1 + m));
    addMode(s, R, start, hertz * 1.004, amplitude * 0.5, decay);  // a slow beat makes it shimmer
}

void chime(DataFolder& out) {
    Samples s;
    bell(s, 0, midiToHz(88), 1.0, 1.3);   // E6
    bell(s, 0.09, midiToHz(95), 0.7, 1.1);  // B6
    Random random(0xC1C);
    contactClick(s, random, 0, 0.3, 0.002, 6000);
    trimTail(s, R, -50, 0.1);
    fadeEdges(s, R, 0.0005, 0.1);
    normalise(s, -1);
    writeWav(out, "sounds/circle.wav", s, R);
}

void rise(DataFolder& out) {
    Random random(0x1451DE);
    // A fast rising pentatonic run of bells over a swelling, rising breath.
    Samples s = filteredNoise(
        random, 1.1, Biquad::Kind::bandpass, 3.0,
        [](double t) { return 0.9 * std::sin(kPi * std::min(1.0, t / 1.1)) * std::min(1.0, t / 0.3); },
        [](double t) { return 500 * std::pow(10.0, t * 1.1); });
    static constexpr int run[] = {72, 74, 76, 79, 81, 84, 86, 88, 91, 93};
    for (int i = 0; i < 10; ++i) bell(s, 0.05 + 0.065 * i, midiToHz(run[i]), 0.18 + 0.02 * i, 0.5);
    bell(s, 0.05 + 0.065 * 10, midiToHz(96), 0.35, 0.7);
    trimTail(s, R, -50, 0.1);
    fadeEdges(s, R, 0.01, 0.1);
    normalise(s, -1);
    writeWav(out, "sounds/inside.wav", s, R);
}

void whoosh(DataFolder& out) {
    Random random(0x7409);
    // Air rushing past: band-passed noise whose band climbs and then falls
    // back as the marble leaves, after the flick of the finger.
    Samples s = filteredNoise(
        random, 0.3, Biquad::Kind::bandpass, 1.6,
        [](double t) { return t < 0.06 ? t / 0.06 : std::exp(-(t - 0.06) / 0.06); },
        [](double t) { return t < 0.06 ? 700 + 2600 * t / 0.06 : 3300 * std::exp(-(t - 0.06) / 0.2) + 400; });
    contactClick(s, random, 0, 0.5, 0.004, 2500);
    addMode(s, R, 0, 420, 0.3, 0.03);
    fadeEdges(s, R, 0.0005, 0.03);
    normalise(s, -1);
    writeWav(out, "sounds/throw.wav", s, R);
}

}  // namespace

void makeSounds(DataFolder& out) {
    static constexpr const char* strengths[] = {"Weak", "Medium", "Strong"};
    for (int i = 0; i < 3; ++i) {
        marbleOnMarble(out, (std::string("B2BCol-") + strengths[i] + ".wav").c_str(), i);
        marbleOnScene(out, (std::string("B2SCol-") + strengths[i] + ".wav").c_str(), i);
    }
    burst(out, "BExplo01.wav", 0xE1, 0.9, 1.0, 70);
    burst(out, "BExplo02.wav", 0xE2, 1.2, 0.8, 110);
    menuClick(out);
    keyClick(out);
    menuBack(out);
    fanfare(out);
    chime(out);
    rise(out);
    whoosh(out);
}

}  // namespace assets
