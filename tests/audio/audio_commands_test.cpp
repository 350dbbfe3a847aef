// The audio commands without listening: stored levels, handles, files that do
// and do not load, the channel ring, the CD channel and a missing device.
#include <cmath>
#include <optional>
#include <set>

#include "audio/audio_test_support.hpp"
#include "audio/wma_writer.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace trelm::test {
namespace {

// libsndfile keeps the Vorbis state of an Ogg file whose headers it gave up
// on: its own allocation, which the leak check is not to count against us.
class LibraryLeakAllowed {
public:
#if defined(__SANITIZE_ADDRESS__)
    // Pauses LeakSanitizer's recording of allocations until the matching destructor resumes it.
    // Without AddressSanitizer the class is empty and does nothing.
    LibraryLeakAllowed() { __lsan_disable(); }
    ~LibraryLeakAllowed() { __lsan_enable(); }
#endif
};

class AudioCommands : public AudioTest {
protected:
    // The base SetUp must come first, since it points OpenAL at the wave backend before startAudio
    // opens the default device. The tone is 0.1 s at 22050 Hz mono, so 2205 frames.
    void SetUp() override {
        AudioTest::SetUp();
        startAudio(nullptr);
        ASSERT_NE(audioSystem(), nullptr);
        toneFile = file("tone.wav");
        writeTone(toneFile, 441, 22050, 0.1);
    }
    std::string toneFile;
};

TEST_F(AudioCommands, SoundDefaultsAreStoredAsTheMixerTakesThem) {
    const std::int32_t sound = cmd_LoadSound(rs(toneFile));
    ASSERT_NE(sound, 0);
    SoundSample& s = audioSystem()->sound(sound);
    EXPECT_EQ(s.defaults.frequency, 22050);  // the file's own rate
    EXPECT_EQ(s.defaults.volume, 255);
    EXPECT_FALSE(s.changed);

    struct Case {
        void (*command)(std::int32_t, float);
        float value;
        // Pointer to the SampleDefaults member this case reads back after the command.
        std::int32_t SampleDefaults::*field;
        std::int32_t stored;
    };
    // The expected values follow the cases: volume 0.5 gives 127 (0.5 x 255 = 127.5, cut down) and
    // out-of-range or NaN values pin to 0 or 255. Pan maps -1..1 onto 0..255, so 0.5 gives 191
    // ((0.5 + 1) x 127.5 = 191.25).
    const Case cases[] = {
        {cmd_SoundVolume, 0.5f, &SampleDefaults::volume, 127}, {cmd_SoundVolume, 1.0f, &SampleDefaults::volume, 255},
        {cmd_SoundVolume, 2.0f, &SampleDefaults::volume, 255}, {cmd_SoundVolume, -1.0f, &SampleDefaults::volume, 0},
        {cmd_SoundVolume, NAN, &SampleDefaults::volume, 0},    {cmd_SoundPan, 0.0f, &SampleDefaults::pan, 127},
        {cmd_SoundPan, -1.0f, &SampleDefaults::pan, 0},        {cmd_SoundPan, 1.0f, &SampleDefaults::pan, 255},
        {cmd_SoundPan, 0.5f, &SampleDefaults::pan, 191},       {cmd_SoundPan, -7.0f, &SampleDefaults::pan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        c.command(sound, c.value);
        EXPECT_EQ(s.defaults.*c.field, c.stored);
    }
    cmd_SoundPitch(sound, 11025);
    EXPECT_EQ(s.defaults.frequency, 11025);
    // A pitch change marks the sample as changed.
    EXPECT_TRUE(s.changed);
    // Handed to the mixer by the next play.
    EXPECT_NE(cmd_PlaySound(sound), 0);
    // Playing copies the stored defaults into the mixer's sample and clears the flag. The mixer's
    // pan is 0 because the last pan case, -7, stored 0.
    EXPECT_FALSE(s.changed);
    EXPECT_EQ(s.sample->defaults.frequency, 11025);
    EXPECT_EQ(s.sample->defaults.pan, 0);
}

// Handle 0 means no object: every command ignores it without a runtime error, and the ones that
// return a value give 0.
TEST_F(AudioCommands, HandleZeroDoesNothing) {
    cmd_FreeSound(0);
    cmd_LoopSound(0);
    cmd_SoundPitch(0, 1000);
    cmd_SoundVolume(0, 1);
    cmd_SoundPan(0, 1);
    EXPECT_EQ(cmd_PlaySound(0), 0);
    cmd_StopChannel(0);
    cmd_PauseChannel(0);
    cmd_ResumeChannel(0);
    cmd_ChannelPitch(0, 1000);
    cmd_ChannelVolume(0, 1);
    cmd_ChannelPan(0, 1);
    EXPECT_EQ(cmd_ChannelPlaying(0), 0);
}

// A freed sound, a channel handle used as a sound and an arbitrary number must each raise the
// sound error, and a sound handle used as a channel the channel error. The capture-less lambdas
// convert to plain function pointers so they fit the lists.
TEST_F(AudioCommands, HandlesTheSystemDoesNotOwnAreRuntimeErrors) {
    const std::int32_t sound = cmd_LoadSound(rs(toneFile));
    const std::int32_t channel = cmd_PlaySound(sound);
    const std::int32_t freed = cmd_LoadSound(rs(toneFile));
    cmd_FreeSound(freed);
    for (std::int32_t bad : {freed, channel, 12345678}) {
        SCOPED_TRACE(bad);
        for (auto call : std::initializer_list<void (*)(std::int32_t)>{
                 cmd_FreeSound, cmd_LoopSound, [](std::int32_t s) { cmd_SoundPitch(s, 1); },
                 [](std::int32_t s) { cmd_SoundVolume(s, 1); }, [](std::int32_t s) { cmd_SoundPan(s, 1); },
                 [](std::int32_t s) { cmd_PlaySound(s); }})
            EXPECT_EQ(errorOf([&] { call(bad); }), "Sound does not exist");
    }
    for (std::int32_t bad : {sound, 12345678}) {
        SCOPED_TRACE(bad);
        for (auto call : std::initializer_list<void (*)(std::int32_t)>{
                 cmd_StopChannel, cmd_PauseChannel, cmd_ResumeChannel, [](std::int32_t c) { cmd_ChannelPitch(c, 1); },
                 [](std::int32_t c) { cmd_ChannelVolume(c, 1); }, [](std::int32_t c) { cmd_ChannelPan(c, 1); },
                 [](std::int32_t c) { cmd_ChannelPlaying(c); }})
            EXPECT_EQ(errorOf([&] { call(bad); }), "Channel does not exist");
    }
}

TEST_F(AudioCommands, FilesThatCannotBeDecodedGiveZero) {
    const std::string wav = bytesOf(toneFile);
    const std::string ogg = file("good.ogg");
    writeTone(ogg, 441, 44100, 0.1, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    const std::string oggBytes = bytesOf(ogg);
    std::string noisyOgg = oggBytes;
    // Flips bits in every seventh byte from offset 200 on, keeping the start of the stream intact
    // so the damage lies past its first bytes.
    for (std::size_t i = 200; i < noisyOgg.size(); i += 7) noisyOgg[i] = static_cast<char>(noisyOgg[i] ^ 0x5A);
    fs::create_directories(dir_ / "folder.wav");
    const struct {
        const char* name;
        std::string bytes;
        bool write;  // false: nothing of that name is written
    } cases[] = {
        {"missing.wav", "", false},
        {"folder.wav", "", false},
        {"empty.wav", "", true},
        {"header-only.wav", wav.substr(0, 20), true},
        {"no-samples.wav", wav.substr(0, 44), true},
        {"garbage.wav", std::string(3000, '\x7F'), true},
        {"garbage.ogg", "OggS" + std::string(3000, '\x13'), true},
        {"cut.ogg", oggBytes.substr(0, 100), true},
        {"damaged.ogg", noisyOgg, true},
        {"garbage.mod", std::string(2000, 'M'), true},
        {"garbage.wma", std::string(3000, 'W'), true},
        {"cut.mod", trackerModule().substr(0, 1100), true},
        {"cut.mid", midiSong().substr(0, 16), true},
    };
    // A directory, a missing file and each broken payload must make all three loaders return 0
    // rather than raise an error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name);
        if (c.write) putBytes(path, c.bytes);
        // Emplaced only for the .ogg cases; it is destroyed at the end of each iteration, which
        // turns leak recording back on.
        std::optional<LibraryLeakAllowed> allowed;
        if (std::string_view(c.name).ends_with(".ogg")) allowed.emplace();
        EXPECT_EQ(cmd_LoadSound(rs(path)), 0);
        EXPECT_EQ(cmd_Load3DSound(rs(path)), 0);
        EXPECT_EQ(cmd_PlayMusic(rs(path)), 0);
    }
}

TEST_F(AudioCommands, AWavCutInsideItsSamplesLoadsThePartThatIsThere) {
    const std::string cut = file("cut.wav");
    // 44 header bytes plus 2000 sample bytes, which is 1000 of the tone's 2205 16-bit mono frames.
    putBytes(cut, bytesOf(toneFile).substr(0, 44 + 2000));
    const std::int32_t sound = cmd_LoadSound(rs(cut));
    ASSERT_NE(sound, 0);
    EXPECT_NE(cmd_PlaySound(sound), 0);
}

// A plain sound keeps stereo and mixes any other count down to mono, so the 4-channel AIFF ends up
// with 1. A 3D sound is always mono and positional.
TEST_F(AudioCommands, FormatsLoadAndThreeDSoundsAreMono) {
    const struct {
        const char* name;
        int format;
        int channels;
    } cases[] = {
        {"pcm8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1},  {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1},  {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2},  {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2},
        {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 4},
        {"tone.raw", SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name);
        writeTone(path, 441, 44100, 0.2, c.channels, c.format);
        const std::int32_t flat = cmd_LoadSound(rs(path)), placed = cmd_Load3DSound(rs(path));
        ASSERT_NE(flat, 0);
        ASSERT_NE(placed, 0);
        const MixerSample& f = *audioSystem()->sound(flat).sample;
        EXPECT_EQ(f.rate, 44100);
        EXPECT_EQ(f.channels, c.channels == 2 ? 2 : 1);  // more than two are mixed down
        EXPECT_FALSE(f.positional);
        EXPECT_EQ(audioSystem()->sound(placed).sample->channels, 1);
        EXPECT_TRUE(audioSystem()->sound(placed).sample->positional);
    }
}

#ifdef TRELM_HAVE_FFMPEG
// WMA and ASF files, which libsndfile does not read, load as sounds and
// stream as music through FFmpeg.
TEST_F(AudioCommands, WmaFilesLoadAsSoundsAndMusic) {
    for (const int channels : {1, 2}) {  // the encoder takes at most two
        SCOPED_TRACE(channels);
        const std::string path = file("tone" + std::to_string(channels) + ".wma");
        ASSERT_TRUE(writeWmaTone(path, 441, 0.5, channels));
        const std::int32_t sound = cmd_LoadSound(rs(path));
        ASSERT_NE(sound, 0);
        const MixerSample& s = *audioSystem()->sound(sound).sample;
        EXPECT_EQ(s.rate, 44100);
        EXPECT_EQ(s.channels, channels == 2 ? 2 : 1);
        EXPECT_NE(cmd_PlaySound(sound), 0);
        EXPECT_NE(cmd_PlayMusic(rs(path)), 0);
        // Its header alone holds no sound.
        const std::string cut = file("cut" + std::to_string(channels) + ".wma");
        // The first 600 bytes hold no samples, so the load must give 0.
        putBytes(cut, bytesOf(path).substr(0, 600));
        EXPECT_EQ(cmd_LoadSound(rs(cut)), 0);
    }
    const Recording r = record([&] {
        const std::int32_t channel = cmd_PlayMusic(rs(file("tone2.wma")));
        ASSERT_NE(channel, 0);
        sleepMs(300);
    });
    const std::size_t start = r.firstSound();
    ASSERT_LT(start, r.frames()) << "the music was heard";
    // r.at turns seconds into frames, so this measures from 50 ms to 150 ms after the music is
    // first heard, skipping its onset.
    EXPECT_GT(r.rms(start + r.at(0.05), start + r.at(0.15)), 0.1);
}
#endif

TEST_F(AudioCommands, FileNamesGoThroughThePathResolver) {
    fs::create_directories(dir_ / "Sounds");
    writeTone((dir_ / "Sounds" / "Click.wav").string(), 441, 22050, 0.05);
    // The path uses backslashes and different letter case, yet it must still reach
    // Sounds/Click.wav.
    EXPECT_NE(cmd_LoadSound(rs(dir_.string() + "\\sounds\\CLICK.WAV")), 0);
}

TEST_F(AudioCommands, AFinishedSoundsHandleIsTakenAgainOnlyOnceTheRingComesRound) {
    const std::int32_t sound = cmd_LoadSound(rs(toneFile));
    const std::int32_t first = cmd_PlaySound(sound);
    const std::int32_t second = cmd_PlaySound(sound);
    EXPECT_NE(first, second);
    sleepMs(150);
    // 150 ms outlasts the 0.1 s tone, so the first channel has finished.
    ASSERT_EQ(cmd_ChannelPlaying(first), 0);
    // The cursor has moved on: the next play takes a new slot, not the silent first one.
    const std::int32_t third = cmd_PlaySound(sound);
    // The ring takes slots from its cursor onward, so an empty slot is taken before the silent
    // first one. The ring still has 4096 slots because nothing forced it to grow.
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(audioSystem()->ring().size(), 4096u);
}

// With a ring of 4, the first three plays fill slots 0 to 2. When 1 stops, empty slot 3 gets new
// id 4, and the cursor then wraps to slot 0, whose silent id 1 is reused. When 3 stops, 2 is
// skipped because it still plays. With all four busy the ring doubles to 8, and the new empty
// slots get 5 and then 6.
TEST(ChannelRing, TakesEmptyOrSilentSlotsFromTheCursorAndDoublesWhenAllPlay) {
    ChannelRing ring(4);
    std::set<std::int32_t> playing;
    const auto isPlaying = [&](std::int32_t id) { return playing.count(id) > 0; };
    std::int32_t next = 1;
    const auto play = [&] {
        std::int32_t& slot = ring.take(isPlaying);
        if (slot == 0) slot = next++;
        playing.insert(slot);
        return slot;
    };
    EXPECT_EQ(play(), 1);
    EXPECT_EQ(play(), 2);
    EXPECT_EQ(play(), 3);
    playing.erase(1);
    EXPECT_EQ(play(), 4);  // the empty slot after the cursor first
    EXPECT_EQ(play(), 1);  // then round to the silent one
    playing.erase(3);
    EXPECT_EQ(play(), 3);  // skipping 2, which still plays
    EXPECT_EQ(play(), 5);  // every slot busy: the ring doubles
    EXPECT_EQ(ring.size(), 8u);
    EXPECT_EQ(play(), 6);
}

TEST_F(AudioCommands, TheCdChannelIsOneObjectAndWithoutADriveEveryOperationSucceeds) {
    // Any track numbers, even -5 and 99, return the same handle, and every channel operation on it
    // must complete without a runtime error.
    const std::int32_t cd = cmd_PlayCDTrack(3, 3);
    ASSERT_NE(cd, 0);
    EXPECT_EQ(cmd_PlayCDTrack(1, 1), cd);
    EXPECT_EQ(cmd_PlayCDTrack(-5, 99), cd);
    cmd_PauseChannel(cd);
    cmd_ResumeChannel(cd);
    cmd_ChannelVolume(cd, 0.5f);
    cmd_ChannelPitch(cd, 1000);
    cmd_ChannelPan(cd, 1);
    cmd_StopChannel(cd);
    // The stopped state is checked only when neither drive device node exists.
    if (!fs::exists("/dev/cdrom") && !fs::exists("/dev/sr0")) {
        EXPECT_EQ(cmd_ChannelPlaying(cd), 0);
    }
}

TEST_F(AudioCommands, WithoutADeviceNothingLoadsAndNothingPlays) {
    // An unknown device name leaves no audio system. Loading and playing then give 0, while a
    // nonzero handle still raises the usual errors.
    startAudio("no such device");
    ASSERT_EQ(audioSystem(), nullptr);
    EXPECT_EQ(cmd_LoadSound(rs(toneFile)), 0);
    EXPECT_EQ(cmd_Load3DSound(rs(toneFile)), 0);
    EXPECT_EQ(cmd_PlayMusic(rs(toneFile)), 0);
    EXPECT_EQ(cmd_PlayCDTrack(1, 1), 0);
    EXPECT_EQ(cmd_PlaySound(0), 0);
    EXPECT_EQ(cmd_ChannelPlaying(0), 0);
    EXPECT_EQ(errorOf([] { cmd_PlaySound(5); }), "Sound does not exist");
    EXPECT_EQ(errorOf([] { cmd_StopChannel(5); }), "Channel does not exist");
}

}  // namespace
}  // namespace trelm::test
