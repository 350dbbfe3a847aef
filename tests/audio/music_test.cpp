// PlayMusic: streamed sound files, tracker modules and MIDI songs, the cache
// by name, and the end of a stream reaching the program.
#include <cmath>

#include "audio/audio_test_support.hpp"

namespace trelm::test {
namespace {

using Music = AudioTest;

TEST_F(Music, AnOggStreamsAndTheSameNameInAnyCaseIsTheSameChannel) {
    const std::string path = file("Theme.ogg");
    writeTone(path, 441, 44100, 2.0, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    const std::string upper = file("THEME.OGG");
    const Recording r = record([&] {
        const std::int32_t channel = cmd_PlayMusic(rs(path));
        ASSERT_NE(channel, 0);
        sleepMs(150);
        EXPECT_EQ(cmd_ChannelPlaying(channel), 1);
        cmd_StopChannel(channel);
        EXPECT_EQ(cmd_ChannelPlaying(channel), 0);
        cmd_ChannelVolume(channel, 0.5f);  // a stopped stream has no channel: nothing happens
        sleepMs(100);
        // The path resolver finds the file by the other spelling; the cache by the name.
        EXPECT_EQ(cmd_PlayMusic(rs(upper)), channel);
        EXPECT_EQ(cmd_ChannelPlaying(channel), 1);
        sleepMs(150);
    });
    const std::size_t start = r.firstSound();
    ASSERT_LT(start, r.frames());
    EXPECT_GT(r.rms(start + r.at(0.02), start + r.at(0.12)), 0.2);
    EXPECT_NEAR(r.frequency(start + r.at(0.02), start + r.at(0.12)), 441, 10);
    // Silent while stopped, then the stream again from its start.
    EXPECT_GT(r.longestSilence(start, r.endOfSound()), 0.06);
    EXPECT_GT(r.rms(r.frames() - r.at(0.1), r.frames()), 0.2);
}

TEST_F(Music, AStreamThatEndsStopsPlayingAndRestartsFromTheCache) {
    const std::string path = file("short.wav");
    writeTone(path, 441, 44100, 0.15);
    record([&] {
        const std::int32_t channel = cmd_PlayMusic(rs(path));
        ASSERT_NE(channel, 0);
        EXPECT_EQ(cmd_ChannelPlaying(channel), 1);
        for (int i = 0; i < 50 && cmd_ChannelPlaying(channel); ++i) sleepMs(20);
        EXPECT_EQ(cmd_ChannelPlaying(channel), 0);
        cmd_PauseChannel(channel);
        cmd_ChannelPitch(channel, 8000);
        EXPECT_EQ(cmd_PlayMusic(rs(path)), channel);
        EXPECT_EQ(cmd_ChannelPlaying(channel), 1);
    });
}

TEST_F(Music, StreamsPauseAndTakePitchAndPan) {
    const std::string path = file("music.mp3");
    writeTone(path, 441, 44100, 2.0, 2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    if (bytesOf(path).empty()) GTEST_SKIP() << "libsndfile cannot write MP3 here";
    const Recording r = record([&] {
        const std::int32_t channel = cmd_PlayMusic(rs(path));
        ASSERT_NE(channel, 0);
        cmd_ChannelPan(channel, 1);
        cmd_ChannelPitch(channel, 88200);
        // Room for a slow start under load before the window measured below ends.
        sleepMs(300);
        cmd_PauseChannel(channel);
        sleepMs(500);  // longer than the queued buffers: it must not run on
        EXPECT_EQ(cmd_ChannelPlaying(channel), 1);
        cmd_ResumeChannel(channel);
        sleepMs(250);
    });
    const std::size_t start = r.firstSound();
    ASSERT_LT(start, r.frames());
    const std::size_t from = start + r.at(0.03), to = start + r.at(0.13);
    EXPECT_LT(Recording::rms(r.left, from, to), 0.05 * Recording::rms(r.right, from, to));
    EXPECT_NEAR(r.frequency(from, to), 882, 30);
    EXPECT_GT(r.longestSilence(start, r.endOfSound()), 0.4);
    EXPECT_GT(r.rms(r.frames() - r.at(0.05), r.frames()), 0.1);
}

TEST_F(Music, ATrackerModuleIsSequencedAndOnlyItsVolumeApplies) {
    const std::string path = file("tune.mod");
    putBytes(path, trackerModule());
    const Recording r = record([&] {
        const std::int32_t channel = cmd_PlayMusic(rs(path));
        ASSERT_NE(channel, 0);
        cmd_ChannelPitch(channel, 1);  // songs have neither pitch nor pan
        cmd_ChannelPan(channel, -1);
        sleepMs(200);
        EXPECT_EQ(cmd_ChannelPlaying(channel), 1);
        cmd_ChannelVolume(channel, 0);
        sleepMs(100);
        // A restart keeps the song's volume.
        EXPECT_EQ(cmd_PlayMusic(rs(path)), channel);
        sleepMs(100);
    });
    const std::size_t start = r.firstSound();
    ASSERT_LT(start, r.frames());
    const std::size_t from = start + r.at(0.02), to = start + r.at(0.15);
    EXPECT_GT(r.rms(from, to), 0.02);
    EXPECT_NEAR(Recording::rms(r.right, from, to), Recording::rms(r.left, from, to), 0.01);
    EXPECT_LT(r.rms(r.frames() - r.at(0.1), r.frames()), 1e-3);
}

TEST_F(Music, AMidiSongPlaysThroughTheSoundFont) {
    if (findSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string path = file("song.mid");
    putBytes(path, midiSong());
    const Recording r = record([&] {
        const std::int32_t channel = cmd_PlayMusic(rs(path));
        ASSERT_NE(channel, 0);
        sleepMs(300);
        EXPECT_EQ(cmd_ChannelPlaying(channel), 1);
    });
    const std::size_t start = r.firstSound();
    ASSERT_LT(start, r.frames());
    EXPECT_GT(r.rms(start, r.frames()), 0.01);
}

// ChannelPlaying turns 0 once the song has played and its last note died
// away, not seconds later: what is recorded after that is the mixer's
// buffering only (a third of a second), never a long silence.
TEST_F(Music, AMidiSongEndsWhenItsLastNoteHasDiedAway) {
    if (findSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string path = file("song.mid");
    putBytes(path, midiSong());
    const Recording r = record([&] {
        const std::int32_t channel = cmd_PlayMusic(rs(path));
        ASSERT_NE(channel, 0);
        for (int waited = 0; cmd_ChannelPlaying(channel) && waited < 10000; waited += 10) sleepMs(10);
        EXPECT_EQ(cmd_ChannelPlaying(channel), 0);
    });
    std::size_t last = r.frames();
    while (last > 0 && std::abs(r.left[last - 1]) < 1e-3f && std::abs(r.right[last - 1]) < 1e-3f) --last;
    ASSERT_GT(last, 0u) << "the song was heard";
    EXPECT_LT(r.frames() - last, r.at(1.0)) << "silence recorded after the song ended";
}

}  // namespace
}  // namespace trelm::test

