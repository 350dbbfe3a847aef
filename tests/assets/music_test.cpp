// The game's music: the four scene loops (Ogg Vorbis) and the title (MP3)
// last a minute or more before they loop, loop without a click, never clip,
// are music rather than one held tone or silence, and play as the game plays
// them: LoadSound, LoopSound, PlaySound.
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets_test_support.hpp"
#include "audio/audio_test_support.hpp"

namespace trelm::test {
namespace {

constexpr const char* kScenes[] = {"music/scene1.ogg", "music/scene2.ogg", "music/scene3.ogg", "music/scene4.ogg"};

long sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Stereo 16-bit frames folded to mono, one value per frame.
struct Played {
    std::vector<float> mono;
    int rate = 44100;
    long clipped = 0;

    double seconds() const { return double(mono.size()) / rate; }
    double rms(std::size_t from, std::size_t to) const {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += double(mono[i]) * mono[i];
        return to > from ? std::sqrt(sum / double(to - from)) : 0;
    }
};

// Checks it is a piece: loud enough throughout, no silent gap, and its level
// moving from second to second as notes come and go.
void expectMusic(const Played& p) {
    const auto second = static_cast<std::size_t>(p.rate);
    std::vector<double> levels;
    for (std::size_t at = 0; at + second <= p.mono.size(); at += second) levels.push_back(p.rms(at, at + second));
    ASSERT_GE(levels.size(), 60u);
    const double quietest = *std::min_element(levels.begin(), levels.end() - 1);  // the last second may fade
    EXPECT_GT(quietest, 0.005);
    EXPECT_GT(p.rms(0, p.mono.size()), 0.03);
    // Within a second a held tone's level is flat; notes make it rise and fall.
    const std::size_t tenth = second / 10;
    int moving = 0;
    for (std::size_t at = 0; at + second <= p.mono.size(); at += second) {
        double lo = 1, hi = 0;
        for (std::size_t w = at; w < at + second; w += tenth) {
            const double level = p.rms(w, w + tenth);
            lo = std::min(lo, level), hi = std::max(hi, level);
        }
        if (hi > 1.3 * lo) ++moving;
    }
    EXPECT_GT(moving, static_cast<int>(levels.size()) / 2);
}

// Every frame of a stereo file, as float pairs, and its format.
struct Decoded {
    std::vector<float> frames;  // interleaved left/right
    SF_INFO info{};

    std::size_t count() const { return frames.size() / 2; }
};

Decoded decode(const std::string& path) {
    Decoded d;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &d.info);
    EXPECT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!f) return d;
    d.frames.resize(static_cast<std::size_t>(d.info.frames) * 2);
    d.frames.resize(static_cast<std::size_t>(sf_readf_float(f, d.frames.data(), d.info.frames)) * 2);
    sf_close(f);
    return d;
}

Played folded(const Decoded& d) {
    Played p;
    for (std::size_t i = 0; i + 1 < d.frames.size(); i += 2) {
        if (std::fabs(d.frames[i]) >= 0.999f || std::fabs(d.frames[i + 1]) >= 0.999f) ++p.clipped;
        p.mono.push_back((d.frames[i] + d.frames[i + 1]) / 2);
    }
    return p;
}

TEST(GameMusic, SceneLoopsAreAMinuteOfStereoOggAndPlayCleanly) {
    for (const char* name : kScenes) {
        SCOPED_TRACE(name);
        const std::string path = gameDataPath(name);
        // About 128 kbps: a megabyte or so a minute.
        EXPECT_LT(sizeOf(path), 1600 * 1024);
        const Decoded d = decode(path);
        EXPECT_EQ(d.info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        EXPECT_EQ(d.info.channels, 2);
        EXPECT_EQ(d.info.samplerate, 44100);
        const Played p = folded(d);
        EXPECT_GE(p.seconds(), 60);
        EXPECT_LE(p.seconds(), 120);
        EXPECT_EQ(p.clipped, 0);
        expectMusic(p);
    }
}

// How abrupt the step into each frame of one side is, the piece taken as a
// loop: the step against the steps of the 64 frames around it. A click is a
// step far larger than its neighbours'.
std::vector<double> abruptness(const Decoded& d, std::size_t side) {
    const std::size_t n = d.count();
    const auto at = [&](std::size_t i) { return d.frames[2 * (i % n) + side]; };
    std::vector<double> squares(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double step = at(i + n) - at(i + n - 1);
        squares[i] = step * step;
    }
    constexpr std::size_t kAround = 32;
    double window = 0;
    for (std::size_t i = n - kAround; i <= n + kAround; ++i) window += squares[i % n];
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double around = (window - squares[i]) / (2 * kAround);
        out[i] = around > 0 ? std::sqrt(squares[i] / around) : 0;
        window += squares[(i + kAround + 1) % n] - squares[(i + n - kAround) % n];
    }
    return out;
}

// The game loops each piece as a sound, so its last frame runs straight into
// its first. The seam must be an ordinary frame of the piece: no more abrupt
// than one frame in two hundred of the piece itself (the codec roughens it a
// little; a cut rather than a loop is as abrupt as one in ten thousand at
// most), with the piece sounding on both sides of it (no fade, no silence).
TEST(GameMusic, EachSceneLoopJoinsItsEndToItsStartWithoutAClick) {
    for (const char* name : kScenes) {
        SCOPED_TRACE(name);
        const Decoded d = decode(gameDataPath(name));
        ASSERT_GT(d.count(), 44100u);
        for (std::size_t side = 0; side < 2; ++side) {
            const std::vector<double> a = abruptness(d, side);
            const auto asAbrupt = std::count_if(a.begin() + 1, a.end(), [&](double v) { return v >= a[0]; });
            EXPECT_GT(asAbrupt, static_cast<long>(d.count() / 200)) << "side " << side << ": the seam is a click";
        }
        const Played p = folded(d);
        const auto tenth = static_cast<std::size_t>(p.rate / 10);
        EXPECT_GT(p.rms(p.mono.size() - tenth, p.mono.size()), 0.01);
        EXPECT_GT(p.rms(0, tenth), 0.01);
    }
}

TEST(GameMusic, TheTitleIsAMinuteOfStereoMp3) {
    const std::string path = gameDataPath("music/title.mp3");
    // A modest bitrate keeps it small.
    EXPECT_LT(sizeOf(path), 1600 * 1024);
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_MPEG);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * 2);
    frames.resize(static_cast<std::size_t>(sf_readf_float(f, frames.data(), info.frames)) * 2);
    sf_close(f);
    Played p;
    double peak = 0;
    for (std::size_t i = 0; i + 1 < frames.size(); i += 2) {
        peak = std::max({peak, double(std::fabs(frames[i])), double(std::fabs(frames[i + 1]))});
        p.mono.push_back((frames[i] + frames[i + 1]) / 2);
    }
    EXPECT_GE(p.seconds(), 60);
    EXPECT_LE(p.seconds(), 90);
    EXPECT_LT(peak, 0.99);
    expectMusic(p);
}

using GameMusicPlayed = AudioTest;

TEST_F(GameMusicPlayed, EachPieceLoopsAsASoundAtTheMusicVolume) {
    std::vector<std::string> pieces(std::begin(kScenes), std::end(kScenes));
    pieces.push_back("music/title.mp3");
    for (const std::string& name : pieces) {
        SCOPED_TRACE(name);
        const Recording r = record([&] {
            const std::int32_t sound = cmd_LoadSound(rs(gameDataPath(name)));
            ASSERT_NE(sound, 0);
            cmd_LoopSound(sound);
            const std::int32_t channel = cmd_PlaySound(sound);
            ASSERT_NE(channel, 0);
            cmd_ChannelVolume(channel, 0.7f);
            sleepMs(400);
            EXPECT_EQ(cmd_ChannelPlaying(channel), 1);
        });
        const std::size_t start = r.firstSound();
        ASSERT_LT(start, r.frames());
        EXPECT_GT(r.rms(start, r.frames()), 0.01);
    }
}

}  // namespace
}  // namespace trelm::test
