// The game's sound effects: every file the game names loads through LoadSound
// and is heard; each is short, loud enough and unclipped, and the collision
// sounds grow with the strength of the hit.
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets_test_support.hpp"
#include "audio/audio_test_support.hpp"

namespace trelm::test {
namespace {

struct Decoded {
    std::vector<float> samples;
    int rate = 0, channels = 0, format = 0;

    double seconds() const { return double(samples.size()) / rate; }
    double peak() const {
        double p = 0;
        for (float v : samples) p = std::max(p, double(std::fabs(v)));
        return p;
    }
    double energy() const {
        double e = 0;
        for (float v : samples) e += double(v) * v;
        return e;
    }
    double rms() const { return std::sqrt(energy() / double(samples.size())); }
};

Decoded decode(const std::string& name) {
    Decoded d;
    SF_INFO info{};
    SNDFILE* f = sf_open(gameDataPath(name).c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << name << ": " << sf_strerror(nullptr);
    if (!f) return d;
    d.rate = info.samplerate;
    d.channels = info.channels;
    d.format = info.format;
    d.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, d.samples.data(), info.frames);
    sf_close(f);
    return d;
}

double dbfs(double level) { return 20 * std::log10(level); }

struct Effect {
    const char* name;
    double maxSeconds;
};
// Clicks and hits are short; the events may ring for a second or so.
constexpr Effect kEffects[] = {
    {"sounds/B2BCol-Weak.wav", 0.3},   {"sounds/B2BCol-Medium.wav", 0.3}, {"sounds/B2BCol-Strong.wav", 0.3},
    {"sounds/B2SCol-Weak.wav", 0.3},   {"sounds/B2SCol-Medium.wav", 0.3}, {"sounds/B2SCol-Strong.wav", 0.3},
    {"sounds/BExplo01.wav", 1.6},      {"sounds/BExplo02.wav", 1.6},      {"sounds/menuclick.wav", 0.3},
    {"sounds/keyclick.wav", 0.3},      {"sounds/menuback.wav", 0.3},      {"sounds/papao.wav", 2.0},
    {"sounds/circle.wav", 2.0},        {"sounds/inside.wav", 2.0},        {"sounds/throw.wav", 0.5},
};

TEST(GameSounds, EachIsShortMono16BitPcmLoudAndUnclipped) {
    for (const Effect& e : kEffects) {
        SCOPED_TRACE(e.name);
        const Decoded d = decode(e.name);
        ASSERT_FALSE(d.samples.empty());
        EXPECT_EQ(d.channels, 1);
        EXPECT_EQ(d.rate, 44100);
        EXPECT_EQ(d.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_GT(d.seconds(), 0.015);
        EXPECT_LE(d.seconds(), e.maxSeconds);
        // The loudest at -1 dBFS, the softest hits lower; never at full scale.
        EXPECT_LT(dbfs(d.peak()), -0.5);
        EXPECT_GT(dbfs(d.peak()), -12.0);
        EXPECT_GT(dbfs(d.rms()), -32.0);
        // No step at either end: the first and last samples are near silence.
        EXPECT_LT(std::fabs(d.samples.front()), 0.05);
        EXPECT_LT(std::fabs(d.samples.back()), 0.01);
    }
}

TEST(GameSounds, HarderHitsAreLouderAndLonger) {
    for (const std::string kind : {"B2BCol", "B2SCol"}) {
        SCOPED_TRACE(kind);
        const Decoded weak = decode("sounds/" + kind + "-Weak.wav");
        const Decoded medium = decode("sounds/" + kind + "-Medium.wav");
        const Decoded strong = decode("sounds/" + kind + "-Strong.wav");
        EXPECT_LT(weak.peak(), medium.peak());
        EXPECT_LT(medium.peak(), strong.peak());
        EXPECT_LT(weak.energy(), medium.energy());
        EXPECT_LT(medium.energy(), strong.energy());
        EXPECT_LT(weak.seconds(), strong.seconds());
    }
    // The two bursts are two different sounds.
    EXPECT_NE(decode("sounds/BExplo01.wav").samples, decode("sounds/BExplo02.wav").samples);
}

using GameSoundsPlayed = AudioTest;

TEST_F(GameSoundsPlayed, EveryOneLoadsThroughLoadSoundAndIsHeard) {
    const Recording r = record([&] {
        for (const Effect& e : kEffects) {
            SCOPED_TRACE(e.name);
            const std::int32_t sound = cmd_LoadSound(rs(gameDataPath(e.name)));
            ASSERT_NE(sound, 0);
            EXPECT_NE(cmd_PlaySound(sound), 0);
            sleepMs(60);
        }
        sleepMs(300);
    });
    const std::size_t start = r.firstSound();
    ASSERT_LT(start, r.frames());
    EXPECT_GT(r.rms(start, r.endOfSound()), 0.01);
}

}  // namespace
}  // namespace trelm::test
