#include "platform/media/ffmpeg_api.hpp"

#include "platform/library_sonames.hpp"

namespace trelm {

namespace {

FfmpegApi table;

bool bindFfmpeg(LazyLibrary& library) {
    if (!(TRELM_FFMPEG_FUNCTIONS(TRELM_LAZY_BIND) true)) return false;
    table.av_log_set_level(AV_LOG_QUIET);
    return true;
}

}  // namespace

const FfmpegApi* ffmpeg() {
    // Never destroyed: the libraries stay loaded for as long as the process
    // runs (a movie's sound may still be decoding on the streaming thread).
    static LazyLibrary& library =
        *new LazyLibrary("Movies and Windows Media sounds cannot be played",
                         {kAvformatSoname, kAvcodecSoname, kAvutilSoname, kSwscaleSoname});
    return library.load(bindFfmpeg) ? &table : nullptr;
}

}  // namespace trelm
