// The audio system: loaded sounds, every channel object made, the ring of
// sound channels, the music cache and the CD channel, over one mixer. It
// exists only while an output device is open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/handles.hpp"
#include "platform/audio/audio_channels.hpp"
#include "platform/audio/channel_ring.hpp"
#include "platform/audio/mixer.hpp"

namespace trelm {

// A loaded sound: its sample, and the defaults the program set, handed to the
// mixer at the next play once they changed.
struct SoundSample {
    std::unique_ptr<MixerSample> sample;
    SampleDefaults defaults;
    bool changed = false;
};

class AudioSystem {
public:
    // Null when no output device can be opened (`deviceName` null: the default).
    static std::unique_ptr<AudioSystem> open(const char* deviceName = nullptr);
    // Stops and frees every channel object and sound, then closes the device.
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Sounds. File names go through the path resolver. 0 when the file cannot be loaded.
    std::int32_t loadSound(const std::string& file, bool positional);
    void freeSound(std::int32_t sound);
    // Raises "Sound does not exist" for a handle the system does not own.
    SoundSample& sound(std::int32_t sound);

    // A sound channel of the ring, or 0 when every mixer channel is busy.
    std::int32_t playSound(std::int32_t sound);
    // The same, placed in the world before it starts (the 3D engine's sound emission).
    std::int32_t play3D(std::int32_t sound, const Vec3& position, const Vec3& velocity);
    // A stream or song channel, from the cache when the name (in any letter
    // case) was played before; 0 when the file cannot be opened.
    std::int32_t playMusic(const std::string& file);
    // A movie's sound, playing from now on a channel of its own; 0 when the
    // movie has none. The channel is the movie's: closeChannel frees it.
    std::int32_t playMovieSound(const std::string& resolvedPath);
    void closeChannel(std::int32_t channel);
    // The CD channel, always the same object.
    std::int32_t playCdTrack(std::int32_t track, std::int32_t mode);

    // Raises "Channel does not exist" for a handle the system does not own.
    AudioChannel& channel(std::int32_t channel);
    // Null for a handle the system does not own.
    AudioChannel* findChannel(std::int32_t channel) { return channels_.find(channel); }

    // For the 3D engine's listener.
    void setListener(const Vec3& position, const Vec3& velocity, const Vec3& forward, const Vec3& up);
    void set3DFactors(float rolloff, float doppler, float distance);

    const ChannelRing& ring() const { return ring_; }

private:
    explicit AudioSystem(std::unique_ptr<Mixer> mixer);
    // Hands changed defaults to the mixer.
    void handOver(SoundSample& s);
    // A ring slot bound to the mixer channel of a new play.
    std::int32_t bindSoundChannel(int mixerChannel);

    std::unique_ptr<Mixer> mixer_;
    HandleRegistry<SoundSample> sounds_;
    HandleRegistry<AudioChannel> channels_;
    ChannelRing ring_;
    std::unordered_map<std::string, std::int32_t> musicCache_;  // lower-cased name -> channel
    std::int32_t cdChannel_ = 0;
};

}  // namespace trelm
