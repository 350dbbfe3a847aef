// Movies through FFmpeg: the file's best video stream, decoded as far as the
// movie's clock asks and converted into a canvas of the display's format.
#include <cstring>
#include <new>

#include "platform/audio/movie_sound.hpp"
#include "platform/graphics/canvas.hpp"
#include "platform/graphics/movie_clip.hpp"
#include "platform/media/ffmpeg_api.hpp"
#include "platform/media/media_input.hpp"

namespace trelm {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// How long opening a file, or one step of playing it, may wait on the file
// before giving up: a slow or broken file stops the movie, never the program.
constexpr auto kOpenLimit = std::chrono::seconds(5);
constexpr auto kStepLimit = std::chrono::seconds(2);
constexpr int kMaxSide = 8192;
// A timestamp further ahead than this (or going back) is taken as damage, so
// a broken file cannot freeze its movie on one picture.
constexpr std::int64_t kMaxGap = 60'000'000'000;
constexpr AVRational kNanosecond{1, 1'000'000'000};


// The FFmpeg layout of a canvas format (all little-endian native pixels).
AVPixelFormat layoutOf(const PixelFormat& f) {
    if (f.standard32()) return AV_PIX_FMT_BGRA;
    if (f == PixelFormat::rgb888()) return AV_PIX_FMT_BGR24;
    if (f == PixelFormat::rgb565()) return AV_PIX_FMT_RGB565LE;
    return AV_PIX_FMT_NONE;
}

class FfmpegMovie final : public MovieClip {
public:
    FfmpegMovie(const FfmpegApi& ff, const PixelFormat& format, AVPixelFormat layout)
        : ff_(ff), format_(format), layout_(layout) {}
    ~FfmpegMovie() override {
        ff_.sws_freeContext(scaler_);
        ff_.av_freep(&scratch_[0]);
    }

    bool openFile(const std::string& path);

    int width() const override { return picture_->width(); }
    int height() const override { return picture_->height(); }
    bool playing() const override { return playing_; }
    void advance() override;
    Canvas& picture() override { return *picture_; }

private:
    bool decodeNext();
    std::int64_t frameTime(const AVFrame& frame);
    bool show(const AVFrame& frame);

    const FfmpegApi& ff_;
    PixelFormat format_;
    AVPixelFormat layout_;
    std::unique_ptr<MovieSound> sound_;
    MediaInput file_;
    MediaDecoder decoder_;
    MediaPacket packet_;
    MediaFrame due_, ahead_;
    std::unique_ptr<Canvas> picture_;
    SwsContext* scaler_ = nullptr;
    // The converter writes whole blocks of pixels, so it fills rows padded for
    // that, which are then copied into the canvas's tight rows.
    std::uint8_t* scratch_[4] = {};
    int scratchPitch_[4] = {};
    int video_ = -1;
    AVRational timeBase_{1, 1};
    std::int64_t period_ = 0;  // nanoseconds of one frame; 0 when unknown
    SteadyTime deadline_{};
    std::chrono::nanoseconds start_{};
    // Frame times are nanoseconds from the first frame.
    std::int64_t origin_ = 0, lastTime_ = 0, shownTime_ = 0, aheadTime_ = 0;
    bool timed_ = false, shown_ = false, haveAhead_ = false, ended_ = false, draining_ = false;
    bool playing_ = false;
};

bool FfmpegMovie::openFile(const std::string& path) {
    deadline_ = std::chrono::steady_clock::now() + kOpenLimit;
    file_ = openMediaInput(path, &deadline_);
    if (!file_) return false;
    AVFormatContext* raw = file_.get();

    // Every stream but the picture is skipped unread here; the sound is read
    // by a reader of its own on the audio system's streaming thread.
    decoder_ = openBestStream(*raw, AVMEDIA_TYPE_VIDEO, video_);
    if (!decoder_) return false;
    AVStream* stream = raw->streams[video_];
    const int w = decoder_->width, h = decoder_->height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;

    packet_.reset(ff_.av_packet_alloc());
    due_.reset(ff_.av_frame_alloc());
    ahead_.reset(ff_.av_frame_alloc());
    if (!packet_ || !due_ || !ahead_) return false;
    if (ff_.av_image_alloc(scratch_, scratchPitch_, w, h, layout_, 64) < 0) return false;
    try {
        picture_ = std::make_unique<Canvas>(w, h, format_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    picture_->cls();

    timeBase_ = stream->time_base;
    const AVRational rate = ff_.av_guess_frame_rate(raw, stream, nullptr);
    if (rate.num > 0 && rate.den > 0) period_ = ff_.av_rescale_q(1, av_inv_q(rate), kNanosecond);
    if (period_ < 0 || period_ > kMaxGap) period_ = 0;
    playing_ = true;
    // Picture and sound start together and keep time from here.
    sound_ = std::make_unique<MovieSound>(path);
    start_ = movieClockNow();
    return true;
}

// Nanoseconds from the first frame. A missing, overflowing, backward or wild
// timestamp follows the previous frame by one frame period.
std::int64_t FfmpegMovie::frameTime(const AVFrame& frame) {
    const std::int64_t ts = frame.best_effort_timestamp;
    const std::int64_t raw = ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : ff_.av_rescale_q(ts, timeBase_, kNanosecond);
    if (!timed_) {
        timed_ = true;
        origin_ = raw == AV_NOPTS_VALUE ? 0 : raw;
        return lastTime_ = 0;
    }
    std::int64_t t = 0;
    if (raw == AV_NOPTS_VALUE || __builtin_sub_overflow(raw, origin_, &t) || t < lastTime_ || t - lastTime_ > kMaxGap)
        t = lastTime_ + period_;
    return lastTime_ = t;
}

// The next frame into ahead_; false at the end of the stream, when the rest
// cannot be read, or when this step has run out of time.
bool FfmpegMovie::decodeNext() {
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline_) return false;
        const int got = ff_.avcodec_receive_frame(decoder_.get(), ahead_.get());
        if (got == 0) {
            aheadTime_ = frameTime(*ahead_);
            return true;
        }
        if (got != AVERROR(EAGAIN) || draining_) return false;
        if (ff_.av_read_frame(file_.get(), packet_.get()) < 0) {
            // The end of the file, or as far as it reads: what the decoder
            // still holds comes out, then the end.
            draining_ = true;
            ff_.avcodec_send_packet(decoder_.get(), nullptr);
            continue;
        }
        // A packet the decoder refuses (damaged data) is skipped.
        if (packet_->stream_index == video_) ff_.avcodec_send_packet(decoder_.get(), packet_.get());
        ff_.av_packet_unref(packet_.get());
    }
}

void FfmpegMovie::advance() {
    if (!playing_) return;
    deadline_ = std::chrono::steady_clock::now() + kStepLimit;
    const std::int64_t now = (movieClockNow() - start_).count();
    bool fresh = false;
    for (;;) {
        if (!haveAhead_) {
            if (ended_ || !decodeNext()) {
                ended_ = true;
                break;
            }
            haveAhead_ = true;
        }
        if (aheadTime_ > now) break;
        // Due: it replaces the one before unconverted; only the last is shown.
        ff_.av_frame_unref(due_.get());
        ff_.av_frame_move_ref(due_.get(), ahead_.get());
        haveAhead_ = false;
        shownTime_ = aheadTime_;
        fresh = true;
    }
    if (fresh) {
        if (show(*due_)) shown_ = true;
        else ended_ = true;
    }
    // The last picture stays for its frame's time, then the movie is over.
    if (ended_ && (!shown_ || now >= shownTime_ + period_)) playing_ = false;
}

bool FfmpegMovie::show(const AVFrame& frame) {
    const int w = picture_->width(), h = picture_->height();
    scaler_ = ff_.sws_getCachedContext(scaler_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), w,
                                       h, layout_, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    if (ff_.sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, scratch_, scratchPitch_) != h) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(format_.bytesPerPixel());
    for (int y = 0; y < h; ++y)
        std::memcpy(picture_->row(y), scratch_[0] + static_cast<std::ptrdiff_t>(y) * scratchPitch_[0], rowBytes);
    picture_->damage(picture_->bounds());
    return true;
}

}  // namespace

std::unique_ptr<MovieClip> MovieClip::open(const std::string& path, const PixelFormat& format) {
    const AVPixelFormat layout = layoutOf(format);
    if (layout == AV_PIX_FMT_NONE) return nullptr;
    const FfmpegApi* ff = ffmpeg();
    if (!ff) return nullptr;
    auto movie = std::make_unique<FfmpegMovie>(*ff, format, layout);
    if (!movie->openFile(path)) return nullptr;
    return movie;
}

}  // namespace trelm
