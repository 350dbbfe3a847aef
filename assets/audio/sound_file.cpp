#include "audio/sound_file.hpp"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace assets::audio {

namespace {

struct Encoding {
    int format;
    std::optional<int> bitrateMode;
    std::optional<double> compression;  // libsndfile's level, 0 (best) to 1 (smallest)
};

// Returns the file's full path.
std::string writeFile(DataFolder& out, std::string_view path, const Samples& data, int rate, int channels,
                      const Encoding& encoding) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = encoding.format;
    if (!sf_format_check(&info)) fail("libsndfile cannot write " + std::string(path) + " in this format");
    const std::string full = out.reserve(path);
    SNDFILE* file = sf_open(full.c_str(), SFM_WRITE, &info);
    if (!file) fail("cannot write " + full + ": " + sf_strerror(nullptr));
    if (encoding.bitrateMode) {
        int mode = *encoding.bitrateMode;
        // The mode's answer is not a verdict (it reports false while taking
        // effect); the level's is.
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    }
    if (encoding.compression) {
        double level = *encoding.compression;
        if (!sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level)) fail("cannot set the bitrate of " + full);
    }
    // Clipping here rather than wrapping: a stray overshoot stays a peak.
    int clip = SF_TRUE;
    sf_command(file, SFC_SET_CLIPPING, &clip, sizeof clip);
    // In pieces: the Vorbis encoder takes stack in proportion to its first
    // write, and a minute at once overruns it.
    constexpr std::size_t kPiece = 8192;
    const std::size_t frames = data.size() / static_cast<std::size_t>(channels);
    bool whole = true;
    for (std::size_t at = 0; at < frames && whole; at += kPiece) {
        const auto count = static_cast<sf_count_t>(std::min(kPiece, frames - at));
        whole = sf_writef_float(file, data.data() + at * static_cast<std::size_t>(channels), count) == count;
    }
    const int closed = sf_close(file);
    if (!whole || closed != 0) fail("cannot write " + full);
    return full;
}

// The checksum of an Ogg page: CRC-32, polynomial 0x04C11DB7, unreflected,
// starting from 0.
std::uint32_t oggChecksum(const std::uint8_t* page, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int b = 0; b < 8; ++b) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ page[i]) & 0xFF];
    return crc;
}

void putLe32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// libsndfile numbers each Ogg stream at random; a fixed number keeps the
// file the same on every run. Every page carries it, under its checksum.
void fixOggSerial(const std::string& file, std::uint32_t serial) {
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    constexpr std::size_t kHeader = 27;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::uint8_t* page = bytes.data() + at;
        if (bytes.size() - at < kHeader || std::string_view(reinterpret_cast<const char*>(page), 4) != "OggS")
            fail("not an Ogg page in " + file);
        const std::size_t segments = page[26];
        if (bytes.size() - at < kHeader + segments) fail("a cut Ogg page in " + file);
        std::size_t size = kHeader + segments;
        for (std::size_t i = 0; i < segments; ++i) size += page[kHeader + i];
        if (bytes.size() - at < size) fail("a cut Ogg page in " + file);
        putLe32(page + 14, serial);
        putLe32(page + 22, 0);
        putLe32(page + 22, oggChecksum(page, size));
        at += size;
    }
    std::ofstream outFile(file, std::ios::binary | std::ios::trunc);
    outFile.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!outFile) fail("cannot write " + file);
}

}  // namespace

void writeWav(DataFolder& out, std::string_view path, const Samples& mono, int rate) {
    writeFile(out, path, mono, rate, 1, {SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::nullopt, std::nullopt});
}

void writeMp3(DataFolder& out, std::string_view path, const Samples& interleaved, int rate, double compression) {
    writeFile(out, path, interleaved, rate, 2,
              {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, SF_BITRATE_MODE_CONSTANT, compression});
}

void writeOgg(DataFolder& out, std::string_view path, const Samples& interleaved, int rate, double quality) {
    const std::string full =
        writeFile(out, path, interleaved, rate, 2, {SF_FORMAT_OGG | SF_FORMAT_VORBIS, std::nullopt, 1 - quality});
    fixOggSerial(full, 0x4B56);
}

}  // namespace assets::audio
