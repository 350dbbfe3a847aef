// Local media files opened for decoding through FFmpeg (movies, and sounds
// libsndfile cannot read): only the file protocol, probing capped, and a
// deadline polled while FFmpeg waits on the file.
#pragma once

#include <chrono>
#include <memory>
#include <string>

struct AVFormatContext;

namespace trelm {

struct MediaInputCloser {
    void operator()(AVFormatContext* f) const;
};
using MediaInput = std::unique_ptr<AVFormatContext, MediaInputCloser>;

// Null when the file cannot be opened or its streams not found before
// `*deadline` (which the caller may move on later; it is read on every wait).
MediaInput openMediaInput(const std::string& path, const std::chrono::steady_clock::time_point* deadline);

// The decoders print nothing: the runtime reports failures as results.
void quietMediaLibraries();

}  // namespace trelm
