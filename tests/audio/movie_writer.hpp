// A movie with sound written through FFmpeg's muxer: an AVI of uncompressed
// pictures and 16-bit sound, each a function of time, for the movie tests.
#pragma once

#ifdef TRELM_HAVE_FFMPEG
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <functional>
#include <string>

namespace trelm::test {

// The defaults give a 16 by 8 movie at 10 pictures a second, one second long. Both functions take
// the time in seconds.
struct MovieSpec {
    int width = 16, height = 8, framesPerSecond = 10;
    double seconds = 1.0;
    std::function<std::uint32_t(double)> colour;  // 0xRRGGBB of the picture shown at a time
    std::function<double(double)> sound;          // the sample (-1..1) at a time
};

// False when the muxer or an encoder is missing.
inline bool writeMovie(const std::string& path, const MovieSpec& spec) {
    // Sound is always written at 44100 Hz.
    constexpr int kRate = 44100;
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str()) < 0 || !out) return false;
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    // Each allocation runs only if the one before it succeeded. A missing encoder leaves the later
    // pointers null, so ok turns false and the cleanup below still runs.
    AVStream* videoStream = videoCodec ? avformat_new_stream(out, nullptr) : nullptr;
    AVStream* audioStream = audioCodec ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* video = videoStream ? avcodec_alloc_context3(videoCodec) : nullptr;
    AVCodecContext* audio = audioStream ? avcodec_alloc_context3(audioCodec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = video && audio && frame && packet;
    if (ok) {
        video->width = spec.width;
        video->height = spec.height;
        // In BGR24 the bytes of a pixel are blue, green, red, which is the order of the writes
        // into p[0], p[1] and p[2].
        video->pix_fmt = AV_PIX_FMT_BGR24;
        video->time_base = {1, spec.framesPerSecond};
        // The muxer may change the stream's time base when it writes the header. That is why every
        // packet is rescaled in send.
        videoStream->time_base = video->time_base;
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        audio->sample_rate = kRate;
        audio->time_base = {1, kRate};
        av_channel_layout_default(&audio->ch_layout, 1);
        ok = avcodec_open2(video, videoCodec, nullptr) >= 0 && avcodec_open2(audio, audioCodec, nullptr) >= 0 &&
             avcodec_parameters_from_context(videoStream->codecpar, video) >= 0 &&
             avcodec_parameters_from_context(audioStream->codecpar, audio) >= 0 &&
             avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    }
    // send passes one frame, or nullptr to drain, then writes every packet the encoder has ready.
    // Once ok is false it does nothing.
    const auto send = [&](AVCodecContext* enc, AVStream* stream, AVFrame* f) {
        ok = ok && avcodec_send_frame(enc, f) >= 0;
        while (ok && avcodec_receive_packet(enc, packet) == 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = av_interleaved_write_frame(out, packet) >= 0;
        }
    };
    // One picture, then its period of sound, so the two interleave.
    const int frames = static_cast<int>(spec.seconds * spec.framesPerSecond);
    // This gives 44100 / 10 = 4410 samples for each picture. Any remainder of the division is
    // dropped for every picture.
    const int perFrame = kRate / spec.framesPerSecond;
    for (int f = 0; ok && f < frames; ++f) {
        const double t = static_cast<double>(f) / spec.framesPerSecond;
        // The frame is reused for pictures and sound in turn. Unreferencing it frees the old
        // buffer, so av_frame_get_buffer allocates one for the new format.
        av_frame_unref(frame);
        frame->format = AV_PIX_FMT_BGR24;
        frame->width = spec.width;
        frame->height = spec.height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        const std::uint32_t c = spec.colour(t);
        for (int y = 0; ok && y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) {
                std::uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 3;
                // c is 0xRRGGBB, so its low byte is blue.
                p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF;
            }
        // Picture timestamps count frames, in a time base of one over the frame rate.
        frame->pts = f;
        send(video, videoStream, frame);
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = kRate;
        frame->nb_samples = perFrame;
        av_channel_layout_default(&frame->ch_layout, 1);
        ok = ok && av_frame_get_buffer(frame, 0) >= 0;
        for (int i = 0; ok && i < perFrame; ++i) {
            const double v = spec.sound(t + static_cast<double>(i) / kRate);
            // Samples from -1..1 are scaled to 16 bits, so 0.5 becomes 16383.
            reinterpret_cast<std::int16_t*>(frame->data[0])[i] = static_cast<std::int16_t>(v * 32767);
        }
        // Sound timestamps count samples. Picture 5 has its sound at 5 x 4410 = 22050, which is
        // 0.5 s, the same moment as the picture.
        frame->pts = static_cast<std::int64_t>(f) * perFrame;
        send(audio, audioStream, frame);
    }
    // Passing nullptr drains both encoders, so their buffered packets are written before the
    // trailer.
    send(video, videoStream, nullptr);
    send(audio, audioStream, nullptr);
    ok = ok && av_write_trailer(out) >= 0;
    // pb is set only if avio_open ran.
    if (out->pb) avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_free_context(out);
    return ok;
}

}  // namespace trelm::test
#endif
