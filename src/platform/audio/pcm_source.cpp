/*
 * Opens sound files through libsndfile as PcmSource objects and decodes whole sources into memory.
 * openSoundFile first tries the file by its contents. If that fails and the name contains ".raw",
 * it tries headerless raw data, and otherwise it hands the file to openMediaSound. SoundFile wraps
 * the libsndfile handle and reads 16-bit frames. When the output has fewer channels than the file,
 * it averages each frame down to one sample. decodeAll reads any source in fixed chunks into a
 * growing vector.
 */
#include "platform/audio/pcm_source.hpp"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace trelm {

namespace {

bool isRegularFile(const std::string& path) {
    struct stat st {};
    // stat follows links. Only regular files pass, so missing paths, folders and devices never
    // reach libsndfile.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool namesRawData(const std::string& path) {
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Matches anywhere in the name, not only at its end, so "a.raw.bak" also counts.
    return lower.find(".raw") != std::string::npos;
}

class SoundFile final : public PcmSource {
public:
    SoundFile(SNDFILE* file, const SF_INFO& info, bool forceMono)
        : file_(file), fileChannels_(info.channels), rate_(info.samplerate),
          channels_(forceMono || info.channels > 2 ? 1 : info.channels) {
        // Floating-point data beyond full scale saturates at the 16-bit limits rather than
        // wrapping.
        sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    ~SoundFile() override { sf_close(file_); }

    int channels() const override { return channels_; }
    int rate() const override { return rate_; }
    bool failed() const override { return failed_; }

    std::size_t read(std::int16_t* out, std::size_t frames) override {
        // When the counts are equal, frames go straight into the caller's buffer, with no scratch
        // copy.
        if (fileChannels_ == channels_) return take(out, frames);
        // Mixed down: read whole frames into scratch and average them.
        std::size_t done = 0;
        while (done < frames) {
            // At most 1024 frames per pass, so scratch holds at most 1024 × fileChannels samples.
            const std::size_t want = std::min<std::size_t>(frames - done, 1024);
            scratch_.resize(want * static_cast<std::size_t>(fileChannels_));
            const std::size_t got = take(scratch_.data(), want);
            for (std::size_t f = 0; f < got; ++f) {
                int sum = 0;
                for (int c = 0; c < fileChannels_; ++c) sum += scratch_[f * static_cast<std::size_t>(fileChannels_) + static_cast<std::size_t>(c)];
                // Integer division truncates toward zero. For example, 3 and -4 sum to -1, and -1
                // / 2 gives 0.
                out[done + f] = static_cast<std::int16_t>(sum / fileChannels_);
            }
            done += got;
            // A short read means the end of the file or an error, so no further pass is made.
            if (got < want) break;
        }
        return done;
    }

    bool rewind() override {
        // Clears the failure so a rewound source starts clean. sf_seek returns the new frame,
        // which is 0 on success.
        failed_ = false;
        return sf_seek(file_, 0, SEEK_SET) == 0;
    }

private:
    std::size_t take(std::int16_t* out, std::size_t frames) {
        const sf_count_t got = sf_readf_short(file_, out, static_cast<sf_count_t>(frames));
        // A short read counts as a failure only when libsndfile reports an error. Reaching the end
        // of the file leaves failed_ false.
        if (got < static_cast<sf_count_t>(frames) && sf_error(file_) != SF_ERR_NO_ERROR) failed_ = true;
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

    SNDFILE* file_;
    int fileChannels_;
    int rate_;
    int channels_;
    bool failed_ = false;
    std::vector<std::int16_t> scratch_;
};

}  // namespace

std::unique_ptr<PcmSource> openSoundFile(const std::string& path, bool forceMono) {
    if (!isRegularFile(path)) return nullptr;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file && namesRawData(path)) {
        // The failed open may have changed info. Raw data needs its rate, channels and format set
        // before the open.
        info = SF_INFO{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
        file = sf_open(path.c_str(), SFM_READ, &info);
    }
    if (!file) return openMediaSound(path, forceMono);
    if (info.channels < 1 || info.samplerate < 1 || info.frames == 0) {
        // SoundFile is never built here, so this function closes the handle itself.
        sf_close(file);
        return nullptr;
    }
    return std::make_unique<SoundFile>(file, info, forceMono);
}

bool decodeAll(PcmSource& source, PcmData& out) {
    // A mixer buffer's size is a 32-bit count of bytes.
    constexpr std::size_t kMaxSamples = INT_MAX / sizeof(std::int16_t);
    constexpr std::size_t kChunk = 16384;
    out = PcmData{};
    out.channels = source.channels();
    out.rate = source.rate();
    const auto width = static_cast<std::size_t>(out.channels);
    std::size_t have = 0;
    for (;;) {
        // Checked before the vector grows. For mono, the limit is INT_MAX / 2 = 1073741823
        // samples. A read is refused once have + 16384 would pass that, even if the source's
        // remaining part is shorter.
        if (have + kChunk * width > kMaxSamples) return false;
        out.frames.resize(have + kChunk * width);
        const std::size_t got = source.read(out.frames.data() + have, kChunk);
        // got counts frames while have counts samples. For example, 100 stereo frames add 200
        // samples.
        have += got * width;
        // A source that is an exact multiple of kChunk takes one more read, which returns 0.
        if (got < kChunk) break;
    }
    out.frames.resize(have);
    out.frames.shrink_to_fit();
    // On false, out still holds whatever was decoded.
    return !source.failed() && have > 0;
}

}  // namespace trelm
