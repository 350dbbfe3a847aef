// Windows Media sounds and the sound of movies through FFmpeg: the file's best audio stream decoded
// frame by frame into 16-bit samples (any sample format, planar or not); more
// than two channels, or a forced mono, mix down to one.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/audio/pcm_source.hpp"
#include "platform/media/ffmpeg_api.hpp"
#include "platform/media/media_input.hpp"

namespace trelm {

namespace {

// How long opening the file, or one step of decoding it, may wait on it.
constexpr auto kWaitLimit = std::chrono::seconds(5);
constexpr int kMaxRate = 384000;


// Whether the file starts with the ASF header object, as every Windows Media
// file does: any other file is no such sound, and needs no FFmpeg loaded.
bool startsAsAsf(const std::string& path) {
    static constexpr unsigned char kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                     0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    char start[sizeof kAsfHeader] = {};
    std::ifstream file(path, std::ios::binary);
    return file.read(start, sizeof start) && std::memcmp(start, kAsfHeader, sizeof start) == 0;
}

// Sample `i` of channel `c` of a decoded frame, from -1 to 1.
float sampleAt(const FfmpegApi& ff, const AVFrame& f, int c, int i, int channels) {
    const auto format = static_cast<AVSampleFormat>(f.format);
    const bool planar = ff.av_sample_fmt_is_planar(format);
    const std::uint8_t* base = planar ? f.extended_data[c] : f.extended_data[0];
    const int at = planar ? i : i * channels + c;
    switch (ff.av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8: return (static_cast<float>(base[at]) - 128.0f) / 128.0f;
        case AV_SAMPLE_FMT_S16: return static_cast<float>(reinterpret_cast<const std::int16_t*>(base)[at]) / 32768.0f;
        case AV_SAMPLE_FMT_S32:
            return static_cast<float>(reinterpret_cast<const std::int32_t*>(base)[at]) / 2147483648.0f;
        case AV_SAMPLE_FMT_S64:
            return static_cast<float>(static_cast<double>(reinterpret_cast<const std::int64_t*>(base)[at]) /
                                      9223372036854775808.0);
        case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(base)[at];
        case AV_SAMPLE_FMT_DBL: return static_cast<float>(reinterpret_cast<const double*>(base)[at]);
        default: return 0.0f;
    }
}

std::int16_t toS16(float v) {
    if (!(v == v)) return 0;  // NaN
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

class MediaSound final : public PcmSource {
public:
    explicit MediaSound(const FfmpegApi& ff) : ff_(ff) {}

    // `anyContainer`: a movie's sound, in whatever container the movie is.
    bool open(const std::string& path, bool forceMono, bool anyContainer);

    int channels() const override { return channels_; }
    int rate() const override { return rate_; }
    std::size_t read(std::int16_t* out, std::size_t frames) override;
    bool rewind() override;
    bool failed() const override { return failed_; }

private:
    bool decodeMore();
    void take(const AVFrame& frame);

    const FfmpegApi& ff_;
    std::chrono::steady_clock::time_point deadline_{};
    MediaInput file_;
    MediaDecoder decoder_;
    MediaPacket packet_;
    MediaFrame frame_;
    int stream_ = -1, sourceChannels_ = 0, channels_ = 0, rate_ = 0;
    std::vector<std::int16_t> pending_;  // decoded, interleaved, not yet read
    std::size_t pendingAt_ = 0;
    bool draining_ = false, ended_ = false, failed_ = false;
};

bool MediaSound::open(const std::string& path, bool forceMono, bool anyContainer) {
    deadline_ = std::chrono::steady_clock::now() + kWaitLimit;
    file_ = openMediaInput(path, &deadline_);
    // As a sound, only the ASF container (WMA and the other Windows Media
    // sounds): FFmpeg would also play a damaged tracker module or other files
    // that are not sounds, which must give nothing.
    if (!file_ || (!anyContainer && std::string_view(file_->iformat->name).substr(0, 3) != "asf")) return false;
    decoder_ = openBestStream(*file_, AVMEDIA_TYPE_AUDIO, stream_);
    if (!decoder_) return false;
    sourceChannels_ = decoder_->ch_layout.nb_channels;
    rate_ = decoder_->sample_rate;
    if (sourceChannels_ < 1 || rate_ < 1 || rate_ > kMaxRate) return false;
    channels_ = forceMono || sourceChannels_ > 2 ? 1 : sourceChannels_;
    packet_.reset(ff_.av_packet_alloc());
    frame_.reset(ff_.av_frame_alloc());
    return packet_ && frame_;
}

void MediaSound::take(const AVFrame& frame) {
    const int n = frame.nb_samples;
    // A frame must carry the stream's own layout and a sample format we read.
    if (n <= 0 || frame.ch_layout.nb_channels != sourceChannels_ ||
        ff_.av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame.format)) <= 0) {
        if (n > 0) failed_ = true;
        return;
    }
    pending_.clear();
    pendingAt_ = 0;
    pending_.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(channels_));
    for (int i = 0; i < n; ++i) {
        if (channels_ == sourceChannels_) {
            for (int c = 0; c < channels_; ++c) pending_.push_back(toS16(sampleAt(ff_, frame, c, i, sourceChannels_)));
        } else {
            float sum = 0;
            for (int c = 0; c < sourceChannels_; ++c) sum += sampleAt(ff_, frame, c, i, sourceChannels_);
            pending_.push_back(toS16(sum / static_cast<float>(sourceChannels_)));
        }
    }
}

// Decodes the next frame into `pending_`; false at the end (or on a failure).
bool MediaSound::decodeMore() {
    deadline_ = std::chrono::steady_clock::now() + kWaitLimit;
    while (!ended_) {
        const int got = ff_.avcodec_receive_frame(decoder_.get(), frame_.get());
        if (got == 0) {
            take(*frame_);
            ff_.av_frame_unref(frame_.get());
            if (pendingAt_ < pending_.size()) return true;
            continue;
        }
        if (got == AVERROR_EOF) {
            ended_ = true;
            break;
        }
        if (got != AVERROR(EAGAIN)) {
            failed_ = ended_ = true;
            break;
        }
        if (draining_) {
            ended_ = true;
            break;
        }
        const int read = ff_.av_read_frame(file_.get(), packet_.get());
        if (read < 0) {
            if (read != AVERROR_EOF) failed_ = true;
            draining_ = true;
            ff_.avcodec_send_packet(decoder_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == stream_ && ff_.avcodec_send_packet(decoder_.get(), packet_.get()) < 0)
            failed_ = true;
        ff_.av_packet_unref(packet_.get());
    }
    return false;
}

std::size_t MediaSound::read(std::int16_t* out, std::size_t frames) {
    const auto width = static_cast<std::size_t>(channels_);
    std::size_t done = 0;
    while (done < frames) {
        if (pendingAt_ >= pending_.size() && !decodeMore()) break;
        const std::size_t n = std::min(frames - done, (pending_.size() - pendingAt_) / width);
        std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_), n * width, out + done * width);
        pendingAt_ += n * width;
        done += n;
    }
    return done;
}

bool MediaSound::rewind() {
    deadline_ = std::chrono::steady_clock::now() + kWaitLimit;
    if (ff_.av_seek_frame(file_.get(), stream_, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        ff_.avformat_seek_file(file_.get(), -1, INT64_MIN, 0, 0, 0) < 0)
        return false;
    ff_.avcodec_flush_buffers(decoder_.get());
    pending_.clear();
    pendingAt_ = 0;
    draining_ = ended_ = false;
    return true;
}

}  // namespace

std::unique_ptr<PcmSource> openMediaSound(const std::string& path, bool forceMono) {
    const FfmpegApi* ff = startsAsAsf(path) ? ffmpeg() : nullptr;
    if (!ff) return nullptr;
    auto sound = std::make_unique<MediaSound>(*ff);
    if (!sound->open(path, forceMono, false)) return nullptr;
    return sound;
}

std::unique_ptr<PcmSource> openMovieSound(const std::string& path) {
    const FfmpegApi* ff = ffmpeg();
    if (!ff) return nullptr;
    auto sound = std::make_unique<MediaSound>(*ff);
    if (!sound->open(path, false, true)) return nullptr;
    return sound;
}

}  // namespace trelm
