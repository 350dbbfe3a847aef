// A movie: a video file played by its own clock into a canvas of its size.
// The picture it holds is the latest frame whose time has come since it was
// opened. Movies play only in a build with a video decoder (FFmpeg) on a
// machine whose FFmpeg libraries load; otherwise no file opens.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace trelm {

class Canvas;
class PixelFormat;

class MovieClip {
public:
    // The file at `path` (already resolved); null when it cannot be opened or
    // has no video. The picture has `format`.
    static std::unique_ptr<MovieClip> open(const std::string& path, const PixelFormat& format);

    virtual ~MovieClip() = default;
    MovieClip(const MovieClip&) = delete;
    MovieClip& operator=(const MovieClip&) = delete;

    virtual int width() const = 0;
    virtual int height() const = 0;
    // Cleared once the movie has ended (or its file cannot be read on); then
    // the picture is no longer shown.
    virtual bool playing() const = 0;
    // Brings the picture up to the movie's clock, decoding no further than the
    // first frame still to come.
    virtual void advance() = 0;
    virtual Canvas& picture() = 0;

protected:
    MovieClip() = default;
};

// The time movies play by: the steady clock, unless a test sets its own (an
// empty function puts the steady clock back).
using MovieClock = std::function<std::chrono::nanoseconds()>;
void setMovieClock(MovieClock clock);
std::chrono::nanoseconds movieClockNow();

}  // namespace trelm
