// What a game process sends to its speakers: OpenAL Soft's wave backend
// writes the mix, in real time, to a 16-bit stereo WAV file, and the tests
// read it (while it grows, too) and find known sounds in it. A sound file
// played by the mixer comes out as the same frames times a gain, so a piece
// of music or an effect is found by least squares, and what is left once the
// music is taken out is everything else that played.
#pragma once

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kamiro::test {

// The environment that sends a spawned program's mix to `wav`; the settings
// file is written beside it.
inline std::vector<std::pair<std::string, std::string>> recordingEnvironment(const std::filesystem::path& wav) {
    const std::filesystem::path config = wav.parent_path() / "alsoft.conf";
    std::ofstream(config) << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n"
                          << "[wave]\nfile=" << wav.string() << "\n";
    return {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", config.string()}};
}

// Frames folded to mono, (left + right) / 2, in [-1, 1].
using Signal = std::vector<float>;

constexpr int kMixRate = 44100;

inline std::size_t framesOf(double seconds) { return static_cast<std::size_t>(seconds * kMixRate); }
inline double secondsOf(std::size_t frames) { return double(frames) / kMixRate; }

// The mix file: where its samples start, and so how many frames it holds by
// now. The backend fills in the sizes only when the device closes, so the
// data runs to the end of the file.
class MixFile {
public:
    explicit MixFile(std::filesystem::path path) : path_(std::move(path)) {}

    // 0 until the header is there.
    std::size_t frames() {
        if (!findData()) return 0;
        std::error_code error;
        const auto size = std::filesystem::file_size(path_, error);
        return error || size < data_ ? 0 : static_cast<std::size_t>((size - data_) / 4);
    }

    // Every frame written so far; empty when the file is not a 16-bit stereo WAV.
    Signal read() {
        Signal mono;
        if (!findData()) return mono;
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(data_));
        std::vector<std::int16_t> pairs(1 << 16);
        while (in) {
            in.read(reinterpret_cast<char*>(pairs.data()), static_cast<std::streamsize>(pairs.size() * 2));
            const auto got = static_cast<std::size_t>(in.gcount()) / 4;
            for (std::size_t i = 0; i < got; ++i) mono.push_back((pairs[2 * i] + pairs[2 * i + 1]) / 65536.0f);
        }
        return mono;
    }

private:
    bool findData() {
        if (data_) return true;
        std::ifstream in(path_, std::ios::binary);
        char riff[12];
        if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return false;
        bool pcm16Stereo = false;
        for (char head[8]; in.read(head, 8);) {
            std::uint32_t size = 0;
            std::memcpy(&size, head + 4, 4);
            if (std::memcmp(head, "data", 4) == 0) {
                if (!pcm16Stereo) return false;
                data_ = static_cast<std::size_t>(in.tellg());
                return true;
            }
            std::vector<char> body(size);
            if (!in.read(body.data(), size)) return false;
            if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
                std::uint16_t channels = 0, bits = 0;
                std::uint32_t rate = 0;
                std::memcpy(&channels, body.data() + 2, 2);
                std::memcpy(&rate, body.data() + 4, 4);
                std::memcpy(&bits, body.data() + 14, 2);
                pcm16Stereo = channels == 2 && bits == 16 && rate == kMixRate;
            }
        }
        return false;
    }

    std::filesystem::path path_;
    std::size_t data_ = 0;
};

// A sound file folded to mono, as the mixer plays it.
inline Signal decodeMono(const std::string& path) {
    Signal mono;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return mono;
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    const auto got = static_cast<std::size_t>(sf_readf_float(f, frames.data(), info.frames));
    sf_close(f);
    const auto width = static_cast<std::size_t>(info.channels);
    for (std::size_t i = 0; i < got; ++i) {
        float sum = 0;
        for (std::size_t c = 0; c < width; ++c) sum += frames[i * width + c];
        mono.push_back(sum / static_cast<float>(width));
    }
    return mono;
}

inline double rmsOf(const Signal& s, std::size_t from, std::size_t to) {
    to = std::min(to, s.size());
    if (to <= from) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

// A looping piece of music in the mix: its frame i sounds at mix frame
// `start + i` (and `start + i + length`, ... while it loops).
struct MusicFit {
    long long start = 0;
    double gain = 0;         // least squares, mix = gain x piece
    double correlation = 0;  // 1: the window is the piece and nothing else
};

class LoopedPiece {
public:
    explicit LoopedPiece(Signal piece) : piece_(std::move(piece)) {
        // Averages of eight frames, for the coarse search.
        const std::size_t n = piece_.size();
        coarse_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            float sum = 0;
            for (std::size_t k = 0; k < kStep; ++k) sum += piece_[(i + k) % n];
            coarse_[i] = sum / kStep;
        }
    }

    std::size_t length() const { return piece_.size(); }
    // The piece's frame at mix frame `at` for a fit starting at `start`.
    float at(long long start, std::size_t frame) const { return piece_[indexOf(start, frame)]; }

    // The start in [earliest, latest] that best explains mix[from, to).
    MusicFit find(const Signal& mix, std::size_t from, std::size_t to, long long earliest, long long latest) const {
        to = std::min(to, mix.size());
        MusicFit best;
        if (to <= from + kStep || piece_.empty()) return best;
        // Coarse: every eighth start against the eight-frame averages.
        std::vector<float> mixCoarse;
        for (std::size_t i = from; i + kStep <= to; i += kStep) {
            float sum = 0;
            for (std::size_t k = 0; k < kStep; ++k) sum += mix[i + k];
            mixCoarse.push_back(sum / kStep);
        }
        double bestScore = -2;
        long long coarseStart = earliest;
        for (long long start = earliest; start <= latest; start += static_cast<long long>(kStep)) {
            double xy = 0, yy = 0;
            for (std::size_t k = 0; k < mixCoarse.size(); ++k) {
                const float y = coarse_[indexOf(start, from + k * kStep)];
                xy += double(mixCoarse[k]) * y;
                yy += double(y) * y;
            }
            const double score = yy > 0 ? xy / std::sqrt(yy) : 0;
            if (score > bestScore) bestScore = score, coarseStart = start;
        }
        // Fine: every start around the coarse one, at full rate.
        bestScore = -2;
        for (long long start = coarseStart - static_cast<long long>(kStep); start <= coarseStart + static_cast<long long>(kStep); ++start) {
            const MusicFit fit = fitAt(mix, from, to, start);
            if (fit.correlation > bestScore) bestScore = fit.correlation, best = fit;
        }
        return best;
    }

    MusicFit fitAt(const Signal& mix, std::size_t from, std::size_t to, long long start) const {
        to = std::min(to, mix.size());
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = from; i < to; ++i) {
            const double x = mix[i], y = at(start, i);
            xy += x * y, xx += x * x, yy += y * y;
        }
        MusicFit fit;
        fit.start = start;
        fit.gain = yy > 0 ? xy / yy : 0;
        fit.correlation = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
        return fit;
    }

    // The mix without the piece, over [from, to).
    Signal without(const Signal& mix, std::size_t from, std::size_t to, const MusicFit& fit) const {
        to = std::min(to, mix.size());
        Signal rest;
        for (std::size_t i = from; i < to; ++i) rest.push_back(static_cast<float>(mix[i] - fit.gain * at(fit.start, i)));
        return rest;
    }

private:
    static constexpr std::size_t kStep = 8;
    std::size_t indexOf(long long start, std::size_t frame) const {
        const auto n = static_cast<long long>(piece_.size());
        return static_cast<std::size_t>(((static_cast<long long>(frame) - start) % n + n) % n);
    }

    Signal piece_, coarse_;
};

// Where a short sound best matches `signal` within [from, to): the frame its
// first frame lies at, and how well (normalised correlation) and how loud.
struct Occurrence {
    std::size_t at = 0;
    double correlation = 0;
    double gain = 0;
};

inline Occurrence findSound(const Signal& signal, const Signal& sound, std::size_t from, std::size_t to) {
    Occurrence best;
    double yy = 0;
    for (float y : sound) yy += double(y) * y;
    if (yy <= 0) return best;
    for (std::size_t at = from; at < to && at + sound.size() <= signal.size(); ++at) {
        double xy = 0, xx = 0;
        for (std::size_t k = 0; k < sound.size(); ++k) {
            const double x = signal[at + k];
            xy += x * sound[k], xx += x * x;
        }
        const double c = xx > 0 ? xy / std::sqrt(xx * yy) : 0;
        if (c > best.correlation) best = {at, c, xy / yy};
    }
    return best;
}

}  // namespace kamiro::test
