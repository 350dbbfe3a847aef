// The mixer over OpenAL Soft: samples in mixer buffers, numbered channels
// (OpenAL sources) that samples and streams play on, and the 3D listener.
// Values arrive in the units programs use: frequencies in hertz, volume and
// pan 0-255 (pan 0 left, 255 right). The engine's coordinates are
// left-handed (+z forward) and OpenAL's right-handed, so z changes sign on
// the way in.
//
// Everything here is called on the main thread, except the stream service,
// which the streaming thread runs under the streams' lock (mixer_stream.hpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trelm {

class PcmSource;
class MixerStream;
class Streamer;

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// What a sample plays with unless its channel is told otherwise.
struct SampleDefaults {
    std::int32_t frequency = 44100;  // hertz
    std::int32_t volume = 255;       // 0-255
    std::int32_t pan = 128;          // 0 left .. 255 right
    std::int32_t priority = 128;     // 0-255; kept, the mixer never steals channels
};

// A sound held whole in a mixer buffer.
struct MixerSample {
    unsigned buffer = 0;
    int rate = 0;
    int channels = 0;
    bool positional = false;  // a 3D sample: placed by position, not by pan
    bool loop = false;
    SampleDefaults defaults;
};

class Mixer {
public:
    // The most channels that play at once.
    static constexpr int kMaxChannels = 1024;

    // Opens the output device (the system's default for null) at 44100 Hz;
    // null when there is none.
    static std::unique_ptr<Mixer> open(const char* deviceName = nullptr);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Samples. A 2D sample keeps a stereo file stereo; a positional one is mono.
    std::unique_ptr<MixerSample> loadSample(const std::string& path, bool positional);
    // Stops every channel playing it first.
    void freeSample(std::unique_ptr<MixerSample> sample);

    // Channels. A channel number stands for one play only: once its channel
    // is taken by a later play, operations on the old number do nothing.
    // Plays on the first free channel; -1 when every channel is busy. A channel
    // started paused counts as busy until it is unpaused or stopped.
    int play(const MixerSample& sample, bool paused);
    void stop(int channel);
    void pause(int channel, bool on);
    void setFrequency(int channel, std::int32_t hertz);
    void setVolume(int channel, std::int32_t volume);
    void setPan(int channel, std::int32_t pan);
    // Position and velocity of a positional sample's channel; others ignore it.
    void set3D(int channel, const Vec3& position, const Vec3& velocity);
    // Playing or paused.
    bool isPlaying(int channel) const;

    // Streams: a source decoded piece by piece on the streaming thread.
    std::unique_ptr<MixerStream> openStream(std::unique_ptr<PcmSource> source);
    // Plays from the beginning on a free channel; -1 when none is free.
    int playStream(MixerStream& stream);
    void stopStream(MixerStream& stream);

    // The listener and the 3D factors. Roll-off scales distance attenuation,
    // Doppler scales the pitch shift of moving sounds, distance is the number
    // of units to a metre (it scales the speed of sound).
    void setListener(const Vec3& position, const Vec3& velocity, const Vec3& forward, const Vec3& up);
    // Out-of-range factors (negative, not finite, a distance of 0) are ignored.
    // Changes are heard at once; there is no separate update step.
    void set3DFactors(float rolloff, float doppler, float distance);

private:
    struct Voice {
        unsigned source = 0;
        std::uint32_t generation = 0;
        bool held = false;  // started paused, not yet let go
        bool positional = false;
        bool stereo = false;
        int rate = 44100;
        const MixerSample* sample = nullptr;
        MixerStream* stream = nullptr;
    };

    Mixer(void* device, void* context);
    Voice* voiceFor(int channel);
    const Voice* voiceFor(int channel) const;
    bool isFree(const Voice& v) const;
    // A free voice, made ready for a new play; -1 when none.
    int takeVoice();
    int channelOf(int index) const;
    // x from -1 (left) to 1 (right).
    void applyPan(const Voice& v, float x);

    void* device_;
    void* context_;
    std::vector<Voice> voices_;
    std::uint32_t nextGeneration_ = 1;
    float rolloff_ = 1.0f;
    std::unique_ptr<Streamer> streamer_;
};

}  // namespace trelm
