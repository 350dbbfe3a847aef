#include "audio/sound_file.hpp"

#include <sndfile.h>

#include <optional>
#include <string>

namespace assets::audio {

namespace {

void writeFile(DataFolder& out, std::string_view path, const Samples& data, int rate, int channels, int format,
               std::optional<double> compression) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info)) fail("libsndfile cannot write " + std::string(path) + " in this format");
    const std::string full = out.reserve(path);
    SNDFILE* file = sf_open(full.c_str(), SFM_WRITE, &info);
    if (!file) fail("cannot write " + full + ": " + sf_strerror(nullptr));
    if (compression) {
        int mode = SF_BITRATE_MODE_CONSTANT;
        double level = *compression;
        // The mode's answer is not a verdict (it reports false while taking
        // effect); the level's is.
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        if (!sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level)) fail("cannot set the bitrate of " + full);
    }
    // Clipping here rather than wrapping: a stray overshoot stays a peak.
    int clip = SF_TRUE;
    sf_command(file, SFC_SET_CLIPPING, &clip, sizeof clip);
    const auto frames = static_cast<sf_count_t>(data.size() / static_cast<std::size_t>(channels));
    const bool whole = sf_writef_float(file, data.data(), frames) == frames;
    const int closed = sf_close(file);
    if (!whole || closed != 0) fail("cannot write " + full);
}

}  // namespace

void writeWav(DataFolder& out, std::string_view path, const Samples& mono, int rate) {
    writeFile(out, path, mono, rate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::nullopt);
}

void writeMp3(DataFolder& out, std::string_view path, const Samples& interleaved, int rate, double compression) {
    writeFile(out, path, interleaved, rate, 2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, compression);
}

}  // namespace assets::audio
