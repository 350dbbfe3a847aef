/*
 * Mixes sound through OpenAL: one device and context, a pool of up to kMaxChannels voices, each an
 * OpenAL source, and a Streamer that works on streams from its own side. A play takes a free
 * voice, or makes a new source, stamps it with a fresh generation and returns a channel number
 * that packs that generation over the voice index. A number from an earlier play on a reused voice
 * then no longer resolves, and every call given it does nothing. Samples are decoded whole into
 * one buffer, while streams queue their buffers on a voice under the streamer's lock. Positional
 * voices use world coordinates with z negated; the other voices sit around the listener for
 * panning.
 */
#include "platform/audio/mixer.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/audio/mixer_stream.hpp"
#include "platform/audio/pcm_source.hpp"

namespace trelm {

namespace {

constexpr int kMixRate = 44100;
// A channel number is a voice index and the generation of the play on it.
constexpr int kIndexBits = 11;
// Generations run from 1 to 2^20 - 1, so that generation and index fit in 31 bits and a channel
// number is never negative. Generation 0 is kept for voices that no channel number may match.
constexpr std::uint32_t kGenerations = (1u << (31 - kIndexBits)) - 1;
// Every voice index must fit in the low kIndexBits bits.
static_assert(Mixer::kMaxChannels <= (1 << kIndexBits));

// set3DFactors scales this by the distance factor.
constexpr float kSpeedOfSound = 343.3f;  // metres per second
constexpr float kPi = 3.14159265f;

ALCdevice* asDevice(void* d) { return static_cast<ALCdevice*>(d); }
ALCcontext* asContext(void* c) { return static_cast<ALCcontext*>(c); }

// A paused source still counts as sounding, so its voice is not taken for a new play.
bool sourceSounds(ALuint source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

// 2D channels sit around the listener's head, not in the world.
void makeFlat(ALuint source) {
    // Being relative with a roll-off of 0, the voice moves with the listener and distance never
    // attenuates it.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    // At unit distance straight ahead; applyPan then moves mono voices around this circle.
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, -1.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
}

float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// Pan 0-255 as a position from -1 (left) to 1 (right).
float panPosition(std::int32_t pan) {
    // Example: pan 0 gives -1, 127 gives about -0.004 and 255 gives 1. Values outside 0-255 are
    // clamped first.
    return std::clamp(static_cast<float>(std::clamp(pan, 0, 255)) / 127.5f - 1.0f, -1.0f, 1.0f);
}

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The sound libraries report every device they try and fail on standard
// error; a machine without a sound card is normal for a program here. A user
// who sets their own log level keeps it.
void quietenSoundLibraries() {
    // Being a static local, the lambda runs only once per process.
    static const bool once = [] {
        // The overwrite flag 0 leaves alone a level the user already set.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        // The device library OpenAL loads by name: the same instance once loaded
        // here, and kept loaded so that the handler stays valid.
        if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL)) {
            using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
            using SetHandler = int (*)(Handler);
            // When the library or the symbol is missing, the default messages stay.
            if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaError);
        }
        return true;
    }();
    (void)once;
}

void sayOnceThatThereIsNoSound() {
    // The message is printed at most once per process, however often opening fails.
    static bool said = false;
    if (said) return;
    said = true;
    std::fputs("No sound device could be opened: playing without sound.\n", stderr);
}

}  // namespace

std::unique_ptr<Mixer> Mixer::open(const char* deviceName) {
    quietenSoundLibraries();
    // A null name opens the default device.
    ALCdevice* device = alcOpenDevice(deviceName);
    if (!device) {
        sayOnceThatThereIsNoSound();
        return nullptr;
    }
    // Asks for 44100 Hz mixing and room for kMaxChannels mono sources and one sixteenth as many
    // stereo ones; the list ends with 0.
    const ALCint attributes[] = {ALC_FREQUENCY, kMixRate, ALC_MONO_SOURCES, kMaxChannels,
                                 ALC_STEREO_SOURCES, kMaxChannels / 16, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    // The context must be current before any al* call. On failure, whatever was already created is
    // released.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    // A positional sound at the reference distance (1 unit) or nearer plays at
    // full volume and fades as 1 / distance beyond it, scaled by the roll-off.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // The constructor is private, so open is the only way to make a Mixer.
    return std::unique_ptr<Mixer>(new Mixer(device, context));
}

Mixer::Mixer(void* device, void* context)
    : device_(device), context_(context), streamer_(std::make_unique<Streamer>()) {
    // takeVoice refuses to go past kMaxChannels, so this reserve means voices_ never reallocates
    // and Voice pointers stay valid.
    voices_.reserve(kMaxChannels);
}

Mixer::~Mixer() {
    // The streamer is released before the sources and the context it uses are torn down.
    streamer_.reset();
    for (Voice& v : voices_) {
        alSourceStop(v.source);
        // The buffer is detached before its source is deleted.
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
    }
    // The context is made no longer current before it is destroyed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(asContext(context_));
    alcCloseDevice(asDevice(device_));
}

std::unique_ptr<MixerSample> Mixer::loadSample(const std::string& path, bool positional) {
    std::unique_ptr<PcmSource> source = openSoundFile(path, positional);
    if (!source) return nullptr;
    PcmData pcm;
    // Running out of memory while decoding a large file counts as a failed load and returns null
    // instead of throwing.
    try {
        if (!decodeAll(*source, pcm)) return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Clears any stale error, so the check after alGenBuffers reports on that call alone.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    // Any channel count other than 2 is uploaded as mono. The size in bytes is the count of 16-bit
    // samples times 2.
    alBufferData(buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.frames.data(),
                 static_cast<ALsizei>(pcm.frames.size() * sizeof(std::int16_t)), pcm.rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return nullptr;
    }
    auto sample = std::make_unique<MixerSample>();
    sample->buffer = buffer;
    sample->rate = pcm.rate;
    sample->channels = pcm.channels;
    sample->positional = positional;
    // The default frequency is the file's own rate, so the pitch starts at 1.
    sample->defaults.frequency = pcm.rate;
    return sample;
}

void Mixer::freeSample(std::unique_ptr<MixerSample> sample) {
    if (!sample) return;
    // Every voice still playing this sample is stopped and detached before its buffer is deleted.
    for (Voice& v : voices_) {
        if (v.sample != sample.get()) continue;
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        v.sample = nullptr;
        // A voice that was held is cleared too, so isFree reports it as reusable.
        v.held = false;
        v.generation = 0;  // no channel number matches it any more
    }
    ALuint buffer = sample->buffer;
    alDeleteBuffers(1, &buffer);
}

int Mixer::channelOf(int index) const {
    // Example: voice 5 on generation 3 gives 3 << 11 | 5 = 6149.
    return static_cast<int>(voices_[static_cast<std::size_t>(index)].generation << kIndexBits) | index;
}

Mixer::Voice* Mixer::voiceFor(int channel) {
    // The non-const overload reuses the const lookup.
    return const_cast<Voice*>(static_cast<const Mixer*>(this)->voiceFor(channel));
}

const Mixer::Voice* Mixer::voiceFor(int channel) const {
    if (channel < 0) return nullptr;
    // Example: 6149 splits into index 6149 & 2047 = 5 and generation 6149 >> 11 = 3. It resolves
    // only while voice 5 still carries generation 3. Negative numbers, such as the -1 of a failed
    // play, never resolve.
    const auto index = static_cast<std::size_t>(channel & ((1 << kIndexBits) - 1));
    const auto generation = static_cast<std::uint32_t>(channel) >> kIndexBits;
    if (index >= voices_.size() || generation == 0 || voices_[index].generation != generation) return nullptr;
    return &voices_[index];
}

bool Mixer::isFree(const Voice& v) const {
    // A voice played paused is busy even though its source is not playing.
    if (v.held) return false;
    // A stream voice is free only once its stream has finished.
    if (v.stream) return v.stream->finished();
    return !sourceSounds(v.source);
}

int Mixer::takeVoice() {
    int index = -1;
    // The first free voice wins, lowest index first. A new source is made only when no voice is
    // free.
    for (std::size_t i = 0; i < voices_.size(); ++i)
        if (isFree(voices_[i])) {
            index = static_cast<int>(i);
            break;
        }
    if (index < 0) {
        // Returns -1 when the pool is full or the source cannot be made; callers pass this on as a
        // failed play.
        if (voices_.size() >= static_cast<std::size_t>(kMaxChannels)) return -1;
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) return -1;
        voices_.push_back(Voice{});
        voices_.back().source = source;
        index = static_cast<int>(voices_.size() - 1);
    }
    Voice& v = voices_[static_cast<std::size_t>(index)];
    // A finished stream still pointing at this voice gives up its channel number, so it cannot
    // reach the new play.
    if (v.stream) v.stream->channel_ = -1;  // it played to its end; the channel goes to the new play
    alSourceStop(v.source);
    // Unqueues every buffer, including a stream's queued ones, before the voice is reset.
    alSourcei(v.source, AL_BUFFER, 0);
    const ALuint source = v.source;
    // Resets every field except the source.
    v = Voice{};
    v.source = source;
    v.generation = nextGeneration_;
    // Counts 1, 2, … up to kGenerations, then wraps to 1 and never reaches 0.
    nextGeneration_ = nextGeneration_ % kGenerations + 1;
    return index;
}

int Mixer::play(const MixerSample& sample, bool paused) {
    const int index = takeVoice();
    if (index < 0) return -1;
    Voice& v = voices_[static_cast<std::size_t>(index)];
    // The voice keeps a pointer to the sample; freeSample clears it before the buffer goes.
    v.sample = &sample;
    v.positional = sample.positional;
    v.stereo = sample.channels == 2;
    v.rate = sample.rate;
    // A held voice counts as playing and is not reused until pause(channel, false) starts it.
    v.held = paused;
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(sample.buffer));
    alSourcei(v.source, AL_LOOPING, sample.loop ? AL_TRUE : AL_FALSE);
    if (sample.positional) {
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(v.source, AL_ROLLOFF_FACTOR, rolloff_);
        // A positional voice starts at the origin until set3D places it.
        alSource3f(v.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(v.source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    } else {
        makeFlat(v.source);
        applyPan(v, panPosition(sample.defaults.pan));
    }
    const int channel = channelOf(index);
    // The defaults go through the public setters, which look the voice up by the new channel
    // number.
    setVolume(channel, sample.defaults.volume);
    setFrequency(channel, sample.defaults.frequency);
    if (!paused) alSourcePlay(v.source);
    return channel;
}

void Mixer::stop(int channel) {
    Voice* v = voiceFor(channel);
    if (!v) return;
    // A stream stops through stopStream, which also detaches it from its voice.
    if (v->stream) {
        stopStream(*v->stream);
        return;
    }
    v->held = false;
    alSourceStop(v->source);
}

void Mixer::pause(int channel, bool on) {
    Voice* v = voiceFor(channel);
    if (!v) return;
    if (MixerStream* stream = v->stream) {
        // The streaming thread restarts a stream that ran dry unless told it is paused.
        std::lock_guard lock(streamer_->lock());
        stream->paused_ = on;
        // A stream that is not being fed only records the flag.
        if (!stream->active_) return;
        ALint state = AL_STOPPED;
        alGetSourcei(v->source, AL_SOURCE_STATE, &state);
        if (on && state == AL_PLAYING) alSourcePause(v->source);
        // Resuming starts a source that stopped as well as one that is paused.
        if (!on && state != AL_PLAYING) alSourcePlay(v->source);
        return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (on) {
        if (state == AL_PLAYING) alSourcePause(v->source);
    } else if (v->held || state == AL_PAUSED) {
        v->held = false;
        alSourcePlay(v->source);
    }
}

void Mixer::setFrequency(int channel, std::int32_t hertz) {
    Voice* v = voiceFor(channel);
    if (!v) return;
    // Below 1 Hz a channel plays as good as not at all; the mixer wants a positive pitch.
    alSourcef(v->source, AL_PITCH, static_cast<float>(std::max(hertz, 1)) / static_cast<float>(v->rate));
}

void Mixer::setVolume(int channel, std::int32_t volume) {
    Voice* v = voiceFor(channel);
    if (!v) return;
    // Example: 128 gives a gain of about 0.5.
    alSourcef(v->source, AL_GAIN, static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f);
}

void Mixer::setPan(int channel, std::int32_t pan) {
    if (Voice* v = voiceFor(channel)) applyPan(*v, panPosition(pan));
}

void Mixer::applyPan(const Voice& v, float x) {
    // Positional voices ignore pan.
    if (v.positional) return;
    if (v.stereo) {
        // Both halves swing toward the side: from ±30 degrees to 90 degrees
        // on that side (angles count counter-clockwise, left positive).
        float angles[2];
        // Example: at x = -1 both angles come out at π/2, 90 degrees to the left; at x = 0 they
        // are the plain ±30 degrees; at x = 1 both are -π/2.
        if (x <= 0) {
            angles[0] = kPi / 6 - x * (kPi / 3);
            angles[1] = -kPi / 6 - x * (2 * kPi / 3);
        } else {
            angles[0] = kPi / 6 - x * (2 * kPi / 3);
            angles[1] = -kPi / 6 - x * (kPi / 3);
        }
        alSourcefv(v.source, AL_STEREO_ANGLES, angles);
        return;
    }
    // Mono voices move on the unit circle ahead of the listener: x = 0 gives (0,0,-1), and x = 1
    // gives (1,0,0), straight to the right.
    alSource3f(v.source, AL_POSITION, x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x)));
}

void Mixer::set3D(int channel, const Vec3& position, const Vec3& velocity) {
    Voice* v = voiceFor(channel);
    if (!v || !v->positional) return;
    // Non-finite coordinates become 0. z is negated here and for the listener alike, so both stay
    // in one frame.
    alSource3f(v->source, AL_POSITION, finiteOr(position.x, 0), finiteOr(position.y, 0), -finiteOr(position.z, 0));
    alSource3f(v->source, AL_VELOCITY, finiteOr(velocity.x, 0), finiteOr(velocity.y, 0), -finiteOr(velocity.z, 0));
}

bool Mixer::isPlaying(int channel) const {
    const Voice* v = voiceFor(channel);
    if (!v) return false;
    // A stream voice plays until its stream finishes, whatever its source is doing between
    // refills.
    if (v->stream) return !v->stream->finished();
    return v->held || sourceSounds(v->source);
}

std::unique_ptr<MixerStream> Mixer::openStream(std::unique_ptr<PcmSource> source) {
    if (!source) return nullptr;
    auto stream = std::make_unique<MixerStream>(*this, *streamer_, std::move(source));
    // A zero first buffer name means the stream could not get its buffers, so the stream is
    // refused.
    if (stream->buffers_[0] == 0) return nullptr;
    return stream;
}

int Mixer::playStream(MixerStream& stream) {
    // A stream plays on one voice at a time, so any earlier play of it is stopped first.
    stopStream(stream);
    const int index = takeVoice();
    if (index < 0) return -1;
    Voice& v = voices_[static_cast<std::size_t>(index)];
    v.stream = &stream;
    v.stereo = stream.stereo();
    v.rate = stream.rate();
    makeFlat(v.source);
    alSourcei(v.source, AL_LOOPING, AL_FALSE);
    applyPan(v, 0.0f);
    alSourcef(v.source, AL_GAIN, 1.0f);
    alSourcef(v.source, AL_PITCH, 1.0f);
    stream.channel_ = channelOf(index);

    // The streamer thread may see the stream from here on, so its state changes under the lock.
    std::lock_guard lock(streamer_->lock());
    // A stream that was read before starts again from the beginning.
    if (stream.consumed_) stream.source_->rewind();
    stream.consumed_ = false;
    stream.sourceDone_ = false;
    stream.paused_ = false;
    stream.finished_.store(false, std::memory_order_release);
    // The first pieces decode here, so the stream sounds as soon as a sample would.
    std::size_t queued = 0;
    // Fills buffers until they are all queued or the source runs out.
    for (ALuint buffer : stream.buffers_) {
        if (stream.sourceDone_ || !stream.fill(buffer)) break;
        alSourceQueueBuffers(v.source, 1, &buffer);
        ++queued;
    }
    // Nothing decoded: the channel is reported as finished at once, and isFree lets its voice be
    // reused.
    if (queued == 0) {
        stream.finished_.store(true, std::memory_order_release);
        return stream.channel_;
    }
    // The stream is only added to the streamer after its buffers are queued and its source is
    // known.
    stream.voiceSource_ = v.source;
    stream.active_ = true;
    streamer_->add(stream);
    alSourcePlay(v.source);
    return stream.channel_;
}

void Mixer::stopStream(MixerStream& stream) {
    {
        std::lock_guard lock(streamer_->lock());
        if (stream.active_) {
            streamer_->remove(stream);
            stream.active_ = false;
        }
        stream.finished_.store(false, std::memory_order_release);
    }
    Voice* v = voiceFor(stream.channel_);
    // Only while the voice still belongs to this stream. After takeVoice has given it away,
    // channel_ is already -1 and nothing here runs.
    if (v && v->stream == &stream) {
        alSourceStop(v->source);
        alSourcei(v->source, AL_BUFFER, 0);
        v->stream = nullptr;
    }
    stream.channel_ = -1;
}

void Mixer::setListener(const Vec3& position, const Vec3& velocity, const Vec3& forward, const Vec3& up) {
    alListener3f(AL_POSITION, finiteOr(position.x, 0), finiteOr(position.y, 0), -finiteOr(position.z, 0));
    alListener3f(AL_VELOCITY, finiteOr(velocity.x, 0), finiteOr(velocity.y, 0), -finiteOr(velocity.z, 0));
    // When a value is not finite, forward falls back to (0,0,1) and up to (0,1,0), which becomes
    // OpenAL's forward (0,0,-1) after the negation.
    const float orientation[6] = {finiteOr(forward.x, 0), finiteOr(forward.y, 0), -finiteOr(forward.z, 1),
                                  finiteOr(up.x, 0),      finiteOr(up.y, 1),      -finiteOr(up.z, 0)};
    alListenerfv(AL_ORIENTATION, orientation);
}

void Mixer::set3DFactors(float rolloff, float doppler, float distance) {
    // A negative or non-finite factor is ignored and the previous setting stays. A new roll-off
    // reaches positional voices already playing, and play uses it for later ones.
    if (rolloff >= 0 && std::isfinite(rolloff)) {
        rolloff_ = rolloff;
        for (const Voice& v : voices_)
            if (v.positional) alSourcef(v.source, AL_ROLLOFF_FACTOR, rolloff_);
    }
    if (doppler >= 0 && std::isfinite(doppler)) alDopplerFactor(doppler);
    // Example: a distance factor of 2 sets the speed of sound to 686.6 units per second.
    if (distance > 0 && std::isfinite(distance)) alSpeedOfSound(kSpeedOfSound * distance);
}

}  // namespace trelm
