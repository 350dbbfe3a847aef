// Streams: a decoder feeding a queue of mixer buffers on one channel. The
// streaming thread refills the buffers the channel has played; the main
// thread starts, pauses and stops streams. Both hold the streamer's lock while
// they touch a stream, and a stream's end reaches the main thread through an
// atomic flag.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/pcm_source.hpp"

namespace trelm {

class Mixer;
class Streamer;

class MixerStream {
public:
    static constexpr std::size_t kBuffers = 4;
    static constexpr std::size_t kFramesPerBuffer = 4096;

    MixerStream(Mixer& mixer, Streamer& streamer, std::unique_ptr<PcmSource> source);
    ~MixerStream();
    MixerStream(const MixerStream&) = delete;
    MixerStream& operator=(const MixerStream&) = delete;

    // The channel it plays on, or -1 when stopped.
    int channel() const { return channel_; }
    // Played to its end since it was last started.
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    int rate() const { return source_->rate(); }
    bool stereo() const { return source_->channels() == 2; }

private:
    friend class Mixer;
    friend class Streamer;

    // Decodes the next piece into a buffer; false at the end of the source.
    bool fill(unsigned buffer);

    Mixer& mixer_;
    Streamer& streamer_;
    std::unique_ptr<PcmSource> source_;
    std::array<unsigned, kBuffers> buffers_{};
    std::vector<std::int16_t> scratch_;
    int channel_ = -1;       // main thread only
    bool consumed_ = false;  // read from since it was opened or rewound
    // Under the streamer's lock:
    unsigned voiceSource_ = 0;  // the OpenAL source while active
    bool active_ = false;
    bool paused_ = false;
    bool sourceDone_ = false;
    std::atomic<bool> finished_{false};
};

// The streaming thread: every few milliseconds it refills the buffers of
// every active stream and restarts a channel that ran dry.
class Streamer {
public:
    Streamer();
    ~Streamer();
    Streamer(const Streamer&) = delete;
    Streamer& operator=(const Streamer&) = delete;

    std::mutex& lock() { return mutex_; }
    // Both under the lock.
    void add(MixerStream& stream);
    void remove(MixerStream& stream);

private:
    void run();
    void service(MixerStream& stream);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<MixerStream*> active_;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace trelm
