// What the mixer writes when sounds play: loudness, pan, pitch, stopping,
// looping, pausing and volume, measured in the device's output file.
#include "audio/audio_test_support.hpp"

namespace trelm::test {
namespace {

class Playback : public AudioTest {
protected:
    // A 441 Hz tone at 22050 Hz: 100 samples a cycle.
    std::string tone(double seconds, int channels = 1) {
        const std::string path = file("tone" + std::to_string(channels) + ".wav");
        writeTone(path, 441, 22050, seconds, channels);
        return path;
    }
};

TEST_F(Playback, APlayedSoundIsHeardAndTwoPlaysTakeTwoChannels) {
    const std::string path = tone(0.2);
    std::int32_t first = 0, second = 0;
    const Recording r = record([&] {
        const std::int32_t sound = cmd_LoadSound(rs(path));
        ASSERT_NE(sound, 0);
        first = cmd_PlaySound(sound);
        second = cmd_PlaySound(sound);
        EXPECT_EQ(cmd_ChannelPlaying(first), 1);
        EXPECT_EQ(cmd_ChannelPlaying(second), 1);
        sleepMs(300);
        EXPECT_EQ(cmd_ChannelPlaying(first), 0);  // the sound ran out
    });
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);
    const std::size_t start = r.firstSound();
    ASSERT_LT(start, r.frames());
    EXPECT_GT(r.rms(start, start + r.at(0.15)), 0.2);  // two tones of amplitude 0.5 at once
    EXPECT_NEAR(r.frequency(start + r.at(0.02), start + r.at(0.15)), 441, 10);
}

TEST_F(Playback, PanPutsTheEnergyOnItsSide) {
    struct Case {
        int channels;
        float pan;
        bool viaDefault;  // SoundPan before the play, else ChannelPan after it
        double leftShare; // of the energy, within 0.1
    };
    const Case cases[] = {
        {1, -1, false, 1.0}, {1, 1, false, 0.0}, {1, 0, false, 0.5}, {1, -1, true, 1.0},
        {2, -1, false, 1.0}, {2, 1, true, 0.0},  {2, 0, false, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channel(s), pan " << c.pan);
        const std::string path = tone(0.15, c.channels);
        const Recording r = record([&] {
            const std::int32_t sound = cmd_LoadSound(rs(path));
            if (c.viaDefault) cmd_SoundPan(sound, c.pan);
            const std::int32_t channel = cmd_PlaySound(sound);
            if (!c.viaDefault) cmd_ChannelPan(channel, c.pan);
            sleepMs(200);
        });
        // Past the first few milliseconds, where a change of pan still glides.
        const std::size_t from = r.firstSound() + r.at(0.02), to = r.endOfSound();
        const double left = Recording::rms(r.left, from, to), right = Recording::rms(r.right, from, to);
        ASSERT_GT(left + right, 0.1);
        EXPECT_NEAR(left * left / (left * left + right * right), c.leftShare, 0.1);
    }
}

TEST_F(Playback, ADoubledPitchDoublesTheFrequency) {
    const std::string path = tone(1.0);
    struct Case {
        std::int32_t hertz;
        bool viaDefault;
        double expected;
    };
    for (const Case& c : {Case{44100, false, 882}, Case{11025, true, 220.5}, Case{22050, false, 441}}) {
        SCOPED_TRACE(c.hertz);
        const Recording r = record([&] {
            const std::int32_t sound = cmd_LoadSound(rs(path));
            if (c.viaDefault) cmd_SoundPitch(sound, c.hertz);
            const std::int32_t channel = cmd_PlaySound(sound);
            if (!c.viaDefault) cmd_ChannelPitch(channel, c.hertz);
            sleepMs(200);
        });
        const std::size_t from = r.firstSound() + r.at(0.02);
        EXPECT_NEAR(r.frequency(from, from + r.at(0.12)), c.expected, c.expected * 0.04);
    }
}

TEST_F(Playback, AStoppedChannelGoesSilentAndALoopedSoundKeepsPlaying) {
    const std::string path = tone(0.05);
    const Recording r = record([&] {
        const std::int32_t sound = cmd_LoadSound(rs(path));
        cmd_LoopSound(sound);
        const std::int32_t stopped = cmd_PlaySound(sound);
        const std::int32_t looping = cmd_PlaySound(sound);
        cmd_ChannelPan(stopped, -1);
        cmd_ChannelPan(looping, 1);
        sleepMs(150);
        cmd_StopChannel(stopped);
        EXPECT_EQ(cmd_ChannelPlaying(stopped), 0);
        sleepMs(250);  // five lengths of the sample
        EXPECT_EQ(cmd_ChannelPlaying(looping), 1);
    });
    const std::size_t start = r.firstSound();
    ASSERT_LT(start, r.frames());
    // The left channel sounded, then fell silent; the right one kept going.
    EXPECT_GT(Recording::rms(r.left, start + r.at(0.02), start + r.at(0.1)), 0.2);
    const std::size_t late = r.frames() - r.at(0.1);
    EXPECT_LT(Recording::rms(r.left, late, r.frames()), 1e-3);
    EXPECT_GT(Recording::rms(r.right, late, r.frames()), 0.2);
}

// A looped sound runs from its last frame on into its first, with no gap and
// no frame lost or added: what is heard repeats with exactly the sound's
// length. The sound is Ogg Vorbis, as the game's music is, at the mixer's
// rate, and changes over its length (a tone swelling and fading once) so that
// no shorter repeat could pass for it; its ends join smoothly.
TEST_F(Playback, ALoopedOggRepeatsWithExactlyItsLengthAndNoGap) {
    constexpr std::size_t kFrames = 10000;  // 100 cycles of 441 Hz at 44100 Hz
    const std::string path = file("loop.ogg");
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        std::vector<float> data(kFrames * 2);
        for (std::size_t i = 0; i < kFrames; ++i) {
            const double swell = 0.3 - 0.2 * std::cos(2 * M_PI * double(i) / kFrames);
            data[2 * i] = data[2 * i + 1] = static_cast<float>(swell * std::sin(2 * M_PI * 441 * double(i) / 44100));
        }
        ASSERT_EQ(sf_writef_float(f, data.data(), kFrames), static_cast<sf_count_t>(kFrames));
        sf_close(f);
    }
    const Recording r = record([&] {
        const std::int32_t sound = cmd_LoadSound(rs(path));
        ASSERT_NE(sound, 0);
        cmd_LoopSound(sound);
        ASSERT_NE(cmd_PlaySound(sound), 0);
        // Until the device has written six lengths (at most 8 bytes a frame):
        // under load it mixes late, then catches up.
        const auto written = [&] {
            std::error_code error;
            const auto size = fs::file_size(dir_ / "mix.wav", error);
            return error ? 0 : size;
        };
        for (int i = 0; i < 1000 && written() < 6 * kFrames * 8; ++i) sleepMs(10);
    });
    const std::size_t start = r.firstSound(), end = r.endOfSound();
    ASSERT_GT(end, start + 4 * kFrames) << "the loop stopped";
    EXPECT_LT(r.longestSilence(start, end), 0.001);
    double drift = 0, swing = 0;
    for (std::size_t i = start; i + kFrames < end; ++i) {
        drift = std::max(drift, double(std::fabs(r.left[i + kFrames] - r.left[i])));
        swing = std::max(swing, double(std::fabs(r.left[i])));
    }
    EXPECT_GT(swing, 0.2);
    // The same decoded frames pass through the same gains each time round.
    EXPECT_LT(drift, 1e-3);
    // And nowhere a step: the largest change from frame to frame stays near a
    // 441 Hz tone's steepest (0.5 x 2 pi / 100).
    double step = 0;
    for (std::size_t i = start + 1; i < end; ++i) step = std::max(step, double(std::fabs(r.left[i] - r.left[i - 1])));
    EXPECT_LT(step, 0.05);
}

TEST_F(Playback, VolumeScalesTheAmplitude) {
    const std::string path = tone(0.2);
    double full = 0;
    for (float volume : {1.0f, 0.5f, 0.25f}) {
        SCOPED_TRACE(volume);
        const Recording r = record([&] {
            const std::int32_t sound = cmd_LoadSound(rs(path));
            const std::int32_t channel = cmd_PlaySound(sound);
            cmd_ChannelVolume(channel, volume);
            sleepMs(250);
        });
        const std::size_t from = r.firstSound() + r.at(0.03);
        const double level = r.rms(from, from + r.at(0.1));
        if (volume == 1.0f) full = level;
        // Volume 0.5 is 127 of 255.
        EXPECT_NEAR(level / full, static_cast<int>(volume * 255) / 255.0, 0.03);
    }
    EXPECT_GT(full, 0.1);
}

TEST_F(Playback, APausedChannelIsSilentButStillPlaying) {
    const std::string path = tone(1.0);
    const Recording r = record([&] {
        const std::int32_t channel = cmd_PlaySound(cmd_LoadSound(rs(path)));
        sleepMs(100);
        cmd_PauseChannel(channel);
        EXPECT_EQ(cmd_ChannelPlaying(channel), 1);
        sleepMs(200);
        cmd_ResumeChannel(channel);
        sleepMs(100);
    });
    const std::size_t start = r.firstSound();
    ASSERT_LT(start, r.frames());
    // Sound, a gap of about 200 ms, sound again until the end.
    EXPECT_GT(r.longestSilence(start, r.endOfSound()), 0.15);
    EXPECT_GT(r.rms(r.frames() - r.at(0.05), r.frames()), 0.1);
}

TEST_F(Playback, OperationsOnAFinishedChannelDoNothing) {
    const std::string shortTone = tone(0.03);
    const std::string longTone = file("long.wav");
    writeTone(longTone, 441, 22050, 1.0);
    const Recording r = record([&] {
        const std::int32_t finished = cmd_PlaySound(cmd_LoadSound(rs(shortTone)));
        sleepMs(100);
        ASSERT_EQ(cmd_ChannelPlaying(finished), 0);
        // The next sound takes the mixer channel the finished one had.
        const std::int32_t current = cmd_PlaySound(cmd_LoadSound(rs(longTone)));
        EXPECT_NE(current, finished);
        cmd_StopChannel(finished);
        cmd_PauseChannel(finished);
        cmd_ResumeChannel(finished);
        cmd_ChannelPitch(finished, 5000);
        cmd_ChannelVolume(finished, 0);
        cmd_ChannelPan(finished, 1);
        EXPECT_EQ(cmd_ChannelPlaying(finished), 0);
        EXPECT_EQ(cmd_ChannelPlaying(current), 1);
        sleepMs(150);
    });
    // The later sound played on, untouched: centred, at full volume and pitch.
    const std::size_t late = r.frames() - r.at(0.1);
    EXPECT_NEAR(Recording::rms(r.left, late, r.frames()), Recording::rms(r.right, late, r.frames()), 0.02);
    EXPECT_GT(r.rms(late, r.frames()), 0.2);
    EXPECT_NEAR(r.frequency(late, r.frames()), 441, 15);
}

TEST_F(Playback, FreeingASoundStopsItsChannels) {
    const std::string path = tone(1.0);
    const Recording r = record([&] {
        const std::int32_t sound = cmd_LoadSound(rs(path));
        const std::int32_t channel = cmd_PlaySound(sound);
        sleepMs(80);
        cmd_FreeSound(sound);
        EXPECT_EQ(cmd_ChannelPlaying(channel), 0);
        cmd_ChannelVolume(channel, 1);  // the channel object outlives its sound
        sleepMs(300);  // a loaded machine may mix late; the end must be silent all the same
    });
    EXPECT_LT(r.rms(r.frames() - r.at(0.1), r.frames()), 1e-3);
}

}  // namespace
}  // namespace trelm::test
