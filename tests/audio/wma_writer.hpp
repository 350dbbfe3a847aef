// A tone written as a WMA file (WMA version 2 in an ASF container) through
// FFmpeg's encoder, for the sounds only FFmpeg decodes.
#pragma once

#ifdef TRELM_HAVE_FFMPEG
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <string>

namespace trelm::test {

// False when the encoder or the container is missing.
inline bool writeWmaTone(const std::string& path, double hz, double seconds, int channels) {
    // Creates the ASF output context; this is the only failure that returns before anything else
    // is allocated, so nothing needs freeing on this path.
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "asf", path.c_str()) < 0 || !out) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    // Each later allocation runs only if the one before it succeeded, so a missing encoder leaves
    // stream and enc null and ok false, and the cleanup at the end still runs.
    AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* enc = stream ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = enc && frame && packet;
    if (ok) {
        // Planar float means each channel has its own plane, which is why the fill loop writes
        // through frame->data[c].
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc->sample_rate = 44100;
        enc->bit_rate = 128000;
        av_channel_layout_default(&enc->ch_layout, channels);
        if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The short-circuit order matters: the stream's parameters come from the opened encoder,
        // and the header can only be written once the file is open.
        ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, enc) >= 0 &&
             avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    }
    // Pulls every packet the encoder has ready and rescales its timestamps from the encoder's time
    // base to the stream's before passing it to the muxer. Any failed write clears ok.
    const auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(out, packet) < 0) ok = false;
        }
    };
    if (ok) {
        frame->nb_samples = enc->frame_size;
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        // Only whole frames are encoded, so the tone's length is rounded up to a whole number of
        // encoder frames.
        const auto total = static_cast<std::int64_t>(seconds * 44100);
        for (std::int64_t at = 0; ok && at < total; at += frame->nb_samples) {
            // The encoder may still hold the previous frame's buffer, so the frame is made
            // writable again before each fill.
            ok = av_frame_make_writable(frame) >= 0;
            // The phase comes from the absolute sample index at + i, so the sine runs on unbroken
            // from one frame to the next.
            for (int c = 0; ok && c < channels; ++c)
                for (int i = 0; i < frame->nb_samples; ++i)
                    reinterpret_cast<float*>(frame->data[c])[i] =
                        static_cast<float>(0.5 * std::sin(2 * M_PI * hz * static_cast<double>(at + i) / 44100));
            frame->pts = at;
            ok = ok && avcodec_send_frame(enc, frame) >= 0;
            drain();
        }
        // A null frame switches the encoder to flushing, and the drain after it collects the
        // packets the encoder still held.
        avcodec_send_frame(enc, nullptr);
        drain();
        ok = ok && av_write_trailer(out) >= 0;
    }
    // Closes the file only if avio_open got that far.
    if (out && out->pb) avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    avformat_free_context(out);
    return ok;
}

}  // namespace trelm::test
#endif
