// The game's music: the four scene modules and the title MP3 play through
// PlayMusic, last a minute or more before they loop, never clip, and are
// music rather than one held tone or silence.
#include <sndfile.h>
#include <sys/stat.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets_test_support.hpp"
#include "audio/audio_test_support.hpp"

namespace trelm::test {
namespace {

constexpr const char* kScenes[] = {"music/scene1.xm", "music/scene2.xm", "music/scene3.xm", "music/scene4.xm"};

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

TEST(GameMusic, SceneModulesLastAMinuteAndPlayCleanly) {
    for (const char* name : kScenes) {
        SCOPED_TRACE(name);
        const std::string path = gameDataPath(name);
        EXPECT_GT(sizeOf(path), 0);
        EXPECT_LT(sizeOf(path), 128 * 1024);
        xmp_context context = xmp_create_context();
        ASSERT_EQ(xmp_load_module(context, path.c_str()), 0);
        xmp_module_info info{};
        xmp_get_module_info(context, &info);
        const int milliseconds = info.seq_data[0].duration;  // the module owns `info`: copied before release
        EXPECT_GE(milliseconds, 60000);
        EXPECT_LE(milliseconds, 120000);
        ASSERT_EQ(xmp_start_player(context, 44100, 0), 0);
        Played p;
        std::vector<std::int16_t> buffer(4096 * 2);
        while (xmp_play_buffer(context, buffer.data(), static_cast<int>(buffer.size() * 2), 1) == 0)
            for (std::size_t i = 0; i < buffer.size(); i += 2) {
                if (std::abs(buffer[i]) >= 32767 || std::abs(buffer[i + 1]) >= 32767) ++p.clipped;
                p.mono.push_back(float(buffer[i] + buffer[i + 1]) / 65536.0f);
            }
        xmp_end_player(context);
        xmp_release_module(context);
        xmp_free_context(context);
        EXPECT_EQ(p.clipped, 0);
        EXPECT_NEAR(p.seconds(), milliseconds / 1000.0, 1.0);
        expectMusic(p);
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

TEST_F(GameMusicPlayed, EachPiecePlaysThroughPlayMusic) {
    std::vector<std::string> pieces(std::begin(kScenes), std::end(kScenes));
    pieces.push_back("music/title.mp3");
    for (const std::string& name : pieces) {
        SCOPED_TRACE(name);
        const Recording r = record([&] {
            const std::int32_t channel = cmd_PlayMusic(rs(gameDataPath(name)));
            ASSERT_NE(channel, 0);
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
