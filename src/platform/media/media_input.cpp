#include "platform/media/media_input.hpp"

#include "platform/media/ffmpeg_api.hpp"

namespace trelm {

namespace {

// Probing reads at most this much (bytes, microseconds): plenty for the
// headers of any real file, little for a file that is not one.
constexpr const char* kProbeSize = "1048576";
constexpr const char* kAnalyzeDuration = "1000000";

int pastDeadline(void* deadline) {
    return std::chrono::steady_clock::now() > *static_cast<const std::chrono::steady_clock::time_point*>(deadline) ? 1
                                                                                                               : 0;
}

}  // namespace

// Only what the libraries made is freed, so they are loaded by then.
void MediaFreer::operator()(AVFormatContext* f) const { ffmpeg()->avformat_close_input(&f); }
void MediaFreer::operator()(AVCodecContext* c) const { ffmpeg()->avcodec_free_context(&c); }
void MediaFreer::operator()(AVFrame* f) const { ffmpeg()->av_frame_free(&f); }
void MediaFreer::operator()(AVPacket* p) const { ffmpeg()->av_packet_free(&p); }

MediaInput openMediaInput(const std::string& path, const std::chrono::steady_clock::time_point* deadline) {
    const FfmpegApi* ff = ffmpeg();
    if (!ff) return nullptr;
    AVFormatContext* raw = ff->avformat_alloc_context();
    if (!raw) return nullptr;
    raw->interrupt_callback.callback = &pastDeadline;
    raw->interrupt_callback.opaque = const_cast<std::chrono::steady_clock::time_point*>(deadline);
    AVDictionary* options = nullptr;
    ff->av_dict_set(&options, "probesize", kProbeSize, 0);
    ff->av_dict_set(&options, "analyzeduration", kAnalyzeDuration, 0);
    // A local file: no name (nor a playlist inside one) reaches the network or
    // any other protocol.
    ff->av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = ff->avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
    ff->av_dict_free(&options);
    if (opened < 0) return nullptr;  // FFmpeg freed the context
    MediaInput input(raw);
    if (ff->avformat_find_stream_info(raw, nullptr) < 0) return nullptr;
    return input;
}

MediaDecoder openBestStream(AVFormatContext& input, int type, int& stream) {
    const FfmpegApi& ff = *ffmpeg();
    const AVCodec* codec = nullptr;
    stream = ff.av_find_best_stream(&input, static_cast<AVMediaType>(type), -1, -1, &codec, 0);
    if (stream < 0 || !codec) return nullptr;
    for (unsigned i = 0; i < input.nb_streams; ++i)
        if (static_cast<int>(i) != stream) input.streams[i]->discard = AVDISCARD_ALL;
    MediaDecoder decoder(ff.avcodec_alloc_context3(codec));
    const AVStream* s = input.streams[stream];
    if (!decoder || ff.avcodec_parameters_to_context(decoder.get(), s->codecpar) < 0) return nullptr;
    decoder->pkt_timebase = s->time_base;
    if (ff.avcodec_open2(decoder.get(), codec, nullptr) < 0) return nullptr;
    return decoder;
}

}  // namespace trelm
