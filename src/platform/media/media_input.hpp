// Local media files opened for decoding through FFmpeg (movies, and sounds
// libsndfile cannot read): only the file protocol, probing capped, and a
// deadline polled while FFmpeg waits on the file.
#pragma once

#include <chrono>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace trelm {

// FFmpeg's objects, owned.
struct MediaFreer {
    void operator()(AVFormatContext* f) const;
    void operator()(AVCodecContext* c) const;
    void operator()(AVFrame* f) const;
    void operator()(AVPacket* p) const;
};
using MediaInput = std::unique_ptr<AVFormatContext, MediaFreer>;
using MediaDecoder = std::unique_ptr<AVCodecContext, MediaFreer>;
using MediaFrame = std::unique_ptr<AVFrame, MediaFreer>;
using MediaPacket = std::unique_ptr<AVPacket, MediaFreer>;

// Null when the file cannot be opened or its streams not found before
// `*deadline` (which the caller may move on later; it is read on every wait),
// and when FFmpeg cannot be loaded.
MediaInput openMediaInput(const std::string& path, const std::chrono::steady_clock::time_point* deadline);

// The decoder of the input's best stream of `type` (an AVMediaType), opened;
// every other stream is skipped unread. Null when there is none; `stream` is
// its index. Only for an input openMediaInput gave.
MediaDecoder openBestStream(AVFormatContext& input, int type, int& stream);

}  // namespace trelm
