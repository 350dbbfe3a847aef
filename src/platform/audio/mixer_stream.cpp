/*
 * Implements stream buffer filling and the streaming thread's loop. The thread wakes every service
 * period, or at once when told to quit, and services each stream in its active list while holding
 * the streamer's lock. Servicing a stream unqueues the buffers its OpenAL source has played,
 * refills them from the decoder and queues them again. A stream whose queue has drained is dropped
 * from the list, and its end reaches the main thread through an atomic flag. The constructor
 * creates the buffers, and the destructor has the mixer stop the stream before deleting them.
 */
#include "platform/audio/mixer_stream.hpp"

#include <AL/al.h>

#include <algorithm>
#include <chrono>

#include "platform/audio/mixer.hpp"

namespace trelm {

namespace {
// Four buffers of 4096 frames hold over a third of a second at 44100 Hz, so a
// refill every 20 ms keeps every stream far from running dry.
constexpr auto kServicePeriod = std::chrono::milliseconds(20);
}  // namespace

MixerStream::MixerStream(Mixer& mixer, Streamer& streamer, std::unique_ptr<PcmSource> source)
    : mixer_(mixer), streamer_(streamer), source_(std::move(source)) {
    // Clears any earlier error, so the check that follows reports only this call. If the call
    // fails, every name is zeroed, and the destructor takes that to mean there are no buffers.
    alGetError();
    alGenBuffers(static_cast<ALsizei>(kBuffers), buffers_.data());
    if (alGetError() != AL_NO_ERROR) buffers_.fill(0);
}

MixerStream::~MixerStream() {
    mixer_.stopStream(*this);
    // A zero first name is how a failed generation in the constructor shows.
    if (buffers_[0] != 0) alDeleteBuffers(static_cast<ALsizei>(kBuffers), buffers_.data());
}

bool MixerStream::fill(unsigned buffer) {
    const auto width = static_cast<std::size_t>(source_->channels());
    scratch_.resize(kFramesPerBuffer * width);
    const std::size_t got = source_->read(scratch_.data(), kFramesPerBuffer);
    // Set even when nothing comes back, because the decoder has been read from either way.
    consumed_ = true;
    // A short read ends the source. If 1000 frames come back when 4096 were asked, the source is
    // done after this buffer, and service stops refilling it. A failed decode also ends it.
    if (got < kFramesPerBuffer || source_->failed()) sourceDone_ = true;
    if (got == 0) return false;
    // Sources have one or two channels, so any width other than 2 is taken as mono.
    alBufferData(buffer, width == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, scratch_.data(),
                 static_cast<ALsizei>(got * width * sizeof(std::int16_t)), source_->rate());
    return true;
}

Streamer::Streamer() : thread_([this] { run(); }) {}

Streamer::~Streamer() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Streamer::add(MixerStream& stream) { active_.push_back(&stream); }

void Streamer::remove(MixerStream& stream) { active_.erase(std::remove(active_.begin(), active_.end(), &stream), active_.end()); }

void Streamer::run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        // The predicate returns early once the destructor sets quit_ and notifies. Each stream is
        // still serviced once more before the loop condition ends the thread.
        wake_.wait_for(lock, kServicePeriod, [this] { return quit_; });
        // The index advances only when the stream stays active. When a stream is erased, the next
        // one moves into slot i.
        for (std::size_t i = 0; i < active_.size();) {
            MixerStream& stream = *active_[i];
            service(stream);
            if (stream.active_)
                ++i;
            else
                active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void Streamer::service(MixerStream& stream) {
    const ALuint source = stream.voiceSource_;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Once the source is done, played buffers are still unqueued but not queued again, so the
    // queue drains to zero and the end is detected below.
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        if (!stream.sourceDone_ && stream.fill(buffer)) alSourceQueueBuffers(source, 1, &buffer);
    }
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    if (queued == 0) {
        // Played to the end: the main thread learns it from the flag.
        stream.active_ = false;
        stream.finished_.store(true, std::memory_order_release);
        return;
    }
    // A paused stream still has its buffers refilled, but it is not restarted.
    if (stream.paused_) return;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source);  // it ran dry before the refill
}

}  // namespace trelm
