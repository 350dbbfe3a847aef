// Songs: tracker modules through libxmp, MIDI through FluidSynth. Both render
// on demand, so a song costs only what the streaming thread asks of it.
#include <xmp.h>

#include <array>
#include <cstring>

#include "platform/audio/fluidsynth_api.hpp"
#include "platform/audio/pcm_source.hpp"
#include "platform/whole_file.hpp"

namespace trelm {

namespace {

constexpr int kSongRate = 44100;
// Larger files are not songs anyone plays; the limit keeps a stray file from
// being read whole into memory.
constexpr std::uint64_t kMaxSongBytes = 64u << 20;

class TrackerSong final : public PcmSource {
public:
    static std::unique_ptr<TrackerSong> load(const std::string& bytes) {
        auto song = std::unique_ptr<TrackerSong>(new TrackerSong);
        if (!song->context_) return nullptr;
        if (xmp_load_module_from_memory(song->context_, bytes.data(), static_cast<long>(bytes.size())) != 0)
            return nullptr;
        song->loaded_ = true;
        if (xmp_start_player(song->context_, kSongRate, 0) != 0) return nullptr;
        return song;
    }
    ~TrackerSong() override {
        if (!context_) return;
        if (loaded_) {
            xmp_end_player(context_);
            xmp_release_module(context_);
        }
        xmp_free_context(context_);
    }

    int channels() const override { return 2; }
    int rate() const override { return kSongRate; }

    std::size_t read(std::int16_t* out, std::size_t frames) override {
        if (ended_ || frames == 0) return 0;
        // One pass through the order list: the end pads the rest with silence.
        const int result = xmp_play_buffer(context_, out, static_cast<int>(frames * 4), 1);
        if (result != 0) ended_ = true;
        return result == 0 || result == -XMP_END ? frames : 0;
    }

    bool rewind() override {
        xmp_end_player(context_);
        ended_ = false;
        return xmp_start_player(context_, kSongRate, 0) == 0;
    }

private:
    TrackerSong() : context_(xmp_create_context()) {}
    xmp_context context_;
    bool loaded_ = false;
    bool ended_ = false;
};

// A standard MIDI file's header and the start of its first track.
bool looksLikeMidi(const std::string& b) {
    if (b.size() < 22 || std::memcmp(b.data(), "MThd", 4) != 0) return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    const std::uint32_t headerLength = (std::uint32_t{byte(4)} << 24) | (std::uint32_t{byte(5)} << 16) |
                                       (std::uint32_t{byte(6)} << 8) | byte(7);
    const unsigned format = (byte(8) << 8) | byte(9), tracks = (byte(10) << 8) | byte(11);
    if (headerLength < 6 || headerLength + 12 > b.size() || format > 2 || tracks == 0) return false;
    return std::memcmp(b.data() + 8 + headerLength, "MTrk", 4) == 0;
}

class MidiSong final : public PcmSource {
public:
    static std::unique_ptr<MidiSong> load(const FluidSynthApi& fs, std::string bytes, const std::string& soundFont) {
        auto song = std::unique_ptr<MidiSong>(new MidiSong(fs, std::move(bytes)));
        if (!song->settings_) return nullptr;
        fs.fluid_settings_setnum(song->settings_, "synth.sample-rate", kSongRate);
        // The synthesiser's own default (0.2) leaves music far below sound effects.
        fs.fluid_settings_setnum(song->settings_, "synth.gain", 0.5);
        // The song advances with the frames rendered, not with a timer thread.
        fs.fluid_settings_setstr(song->settings_, "player.timing-source", "sample");
        song->synth_ = fs.new_fluid_synth(song->settings_);
        if (!song->synth_ || fs.fluid_synth_sfload(song->synth_, soundFont.c_str(), 1) == FLUID_FAILED) return nullptr;
        if (!song->startPlayer()) return nullptr;
        return song;
    }
    ~MidiSong() override {
        if (player_) fs_.delete_fluid_player(player_);
        if (synth_) fs_.delete_fluid_synth(synth_);
        if (settings_) fs_.delete_fluid_settings(settings_);
    }

    int channels() const override { return 2; }
    int rate() const override { return kSongRate; }

    std::size_t read(std::int16_t* out, std::size_t frames) override {
        if (!player_ || fs_.fluid_player_get_status(player_) == FLUID_PLAYER_DONE) return 0;
        // The player reports the end seconds after the last event; the song
        // ends when its events are all played and the last note has died away.
        // (The total is 0 until the player has read the file, in its first block.)
        const int total = fs_.fluid_player_get_total_ticks(player_);
        if (total > 0 && fs_.fluid_player_get_current_tick(player_) >= total &&
            fs_.fluid_synth_get_active_voice_count(synth_) == 0)
            return 0;
        fs_.fluid_synth_write_s16(synth_, static_cast<int>(frames), out, 0, 2, out, 1, 2);
        return frames;
    }

    bool rewind() override {
        fs_.fluid_synth_system_reset(synth_);
        return startPlayer();
    }

private:
    MidiSong(const FluidSynthApi& fs, std::string bytes)
        : fs_(fs), bytes_(std::move(bytes)), settings_(fs.new_fluid_settings()) {}

    bool startPlayer() {
        if (player_) fs_.delete_fluid_player(player_);
        player_ = fs_.new_fluid_player(synth_);
        return player_ && fs_.fluid_player_add_mem(player_, bytes_.data(), bytes_.size()) == FLUID_OK &&
               fs_.fluid_player_play(player_) == FLUID_OK;
    }

    const FluidSynthApi& fs_;
    std::string bytes_;  // the player reads the file from here
    fluid_settings_t* settings_;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
};

}  // namespace

std::string findSoundFont() {
    const FluidSynthApi* fs = fluidSynth();
    if (!fs) return "";
    static const std::array<const char*, 5> kCandidates = {
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3"};
    for (const char* path : kCandidates)
        if (fs->fluid_is_soundfont(path)) return path;
    return "";
}

std::unique_ptr<PcmSource> openSong(const std::string& path) {
    std::string bytes;
    if (readWholeFile(path, kMaxSongBytes, bytes) != WholeFile::Read) return nullptr;
    if (looksLikeMidi(bytes)) {
        const std::string soundFont = findSoundFont();
        if (soundFont.empty()) return nullptr;
        return MidiSong::load(*fluidSynth(), std::move(bytes), soundFont);
    }
    return TrackerSong::load(bytes);
}

}  // namespace trelm
