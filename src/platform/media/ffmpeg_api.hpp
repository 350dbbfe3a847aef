// The FFmpeg functions movies and Windows Media sounds use, from the
// libraries opened on the first such file a run reads
// (platform/lazy_library.hpp).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/lazy_library.hpp"

#define TRELM_FFMPEG_FUNCTIONS(F)                  \
    F(kAvformat, avformat_alloc_context)           \
    F(kAvformat, avformat_open_input)              \
    F(kAvformat, avformat_find_stream_info)        \
    F(kAvformat, avformat_close_input)             \
    F(kAvformat, avformat_seek_file)               \
    F(kAvformat, av_find_best_stream)              \
    F(kAvformat, av_read_frame)                    \
    F(kAvformat, av_seek_frame)                    \
    F(kAvformat, av_guess_frame_rate)              \
    F(kAvcodec, avcodec_alloc_context3)            \
    F(kAvcodec, avcodec_free_context)              \
    F(kAvcodec, avcodec_parameters_to_context)     \
    F(kAvcodec, avcodec_open2)                     \
    F(kAvcodec, avcodec_send_packet)               \
    F(kAvcodec, avcodec_receive_frame)             \
    F(kAvcodec, avcodec_flush_buffers)             \
    F(kAvcodec, av_packet_alloc)                   \
    F(kAvcodec, av_packet_free)                    \
    F(kAvcodec, av_packet_unref)                   \
    F(kAvutil, av_log_set_level)                   \
    F(kAvutil, av_dict_set)                        \
    F(kAvutil, av_dict_free)                       \
    F(kAvutil, av_frame_alloc)                     \
    F(kAvutil, av_frame_free)                      \
    F(kAvutil, av_frame_unref)                     \
    F(kAvutil, av_frame_move_ref)                  \
    F(kAvutil, av_freep)                           \
    F(kAvutil, av_image_alloc)                     \
    F(kAvutil, av_rescale_q)                       \
    F(kAvutil, av_sample_fmt_is_planar)            \
    F(kAvutil, av_get_packed_sample_fmt)           \
    F(kAvutil, av_get_bytes_per_sample)            \
    F(kSwscale, sws_getCachedContext)              \
    F(kSwscale, sws_scale)                         \
    F(kSwscale, sws_freeContext)

namespace trelm {

// The libraries, in the order they are opened.
enum FfmpegLibrary : std::size_t { kAvformat, kAvcodec, kAvutil, kSwscale };

struct FfmpegApi {
    TRELM_FFMPEG_FUNCTIONS(TRELM_LAZY_MEMBER)
};

// Null when the libraries cannot be used. They log nothing: a file that does
// not play is a result, not a message.
const FfmpegApi* ffmpeg();

}  // namespace trelm
